export { type ActionOptions, type ActionState, afterWrite, useAction, useLiveAction } from "./useAction";
export { type Binding, type Live, type Opened, useBinding, useOpened, useShowing } from "./useBinding";
export { useIntent } from "./useIntent";
export { type LoadOptions, type LoadState, useLoad } from "./useLoad";
export { useShiftLetGo } from "./useShiftLetGo";
export { useStoreHasTables } from "./useStoreHasTables";
