export * from "./AlertHost";
export * from "./Button";
export * from "./Icon";
export * from "./Screen";
export * from "./Text";
export * from "./TextField";
