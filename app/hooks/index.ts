export { type ActionState, useAction } from "./useAction";
export { type Binding, type Live, useBinding } from "./useBinding";
export { type LoadOptions, type LoadState, useLoad } from "./useLoad";
export { useStoreHasTables } from "./useStoreHasTables";
