export { type ActionState, useAction } from "./useAction";
export { type Binding, type Live, useBinding } from "./useBinding";
export { useIntent } from "./useIntent";
export { type LoadOptions, type LoadState, useLoad } from "./useLoad";
export { useShiftLetGo } from "./useShiftLetGo";
export { useStoreHasTables } from "./useStoreHasTables";
