import type { ConfigBaseProps } from "./config.base";

/** Values chosen at build time, laid over the base values. */
const envConfig: Partial<ConfigBaseProps> = {};

const apiUrl = import.meta.env.VITE_API_URL;
if (typeof apiUrl === "string" && apiUrl.trim() !== "") envConfig.API_URL = apiUrl;

const portalUrl = import.meta.env.VITE_PORTAL_URL;
if (typeof portalUrl === "string" && portalUrl.trim() !== "")
  envConfig.PORTAL_URL = portalUrl.trim().replace(/\/+$/, "");

export default envConfig;
