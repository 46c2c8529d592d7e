export { type Binding, type Live, type Opened, useBinding, useOpened, useShowing } from "./useBinding";
export { useShiftLetGo } from "./useShiftLetGo";
export { useStoreHasTables } from "./useStoreHasTables";
