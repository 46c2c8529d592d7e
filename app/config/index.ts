import BaseConfig, { type ConfigBaseProps } from "./config.base";
import EnvConfig from "./config.env";
import { runtimeConfig } from "./config.runtime";

export type AppConfigProps = ConfigBaseProps;

export const AppConfig: AppConfigProps = { ...BaseConfig, ...EnvConfig, ...runtimeConfig() };

export const API_URL = AppConfig.API_URL;
export const PORTAL_URL = AppConfig.PORTAL_URL;

export default AppConfig;
