import BaseConfig, { type ConfigBaseProps } from "./config.base";
import EnvConfig from "./config.env";

export type AppConfigProps = ConfigBaseProps;

export const AppConfig: AppConfigProps = { ...BaseConfig, ...EnvConfig };

export const API_URL = AppConfig.API_URL;
export const PORTAL_URL = AppConfig.PORTAL_URL;

export default AppConfig;
