export { type ActionState, useAction } from "./useAction";
export { type LoadOptions, type LoadState, useLoad } from "./useLoad";
export { useStoreHasTables } from "./useStoreHasTables";
