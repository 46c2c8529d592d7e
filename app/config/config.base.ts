export interface ConfigBaseProps {
  /** Which builds restore the saved navigation state: only "always" and "prod" do. */
  persistNavigation: "always" | "dev" | "prod" | "never";
  /** Base address of the back-end REST interface. */
  API_URL: string;
  /** Base address of the download portal (its manifest and the installers). */
  PORTAL_URL: string;
}

const BaseConfig: ConfigBaseProps = {
  persistNavigation: "dev",
  API_URL: "http://127.0.0.1:8787/api",
  PORTAL_URL: "https://portail.brunora.mg",
};

export default BaseConfig;
