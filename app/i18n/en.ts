const en = {
  common: {
    appName: "Caisse",
    sessionExpiredTitle: "Session expired",
    sessionExpiredMessage: "Please sign in again to continue.",
  },
  auth: {
    email: "Email",
    password: "Password",
    confirmPassword: "Confirm password",
    passwordMismatch: "Passwords do not match.",
    genericError: "Something went wrong. Please try again.",
  },
  selectField: {
    selectPlaceholder: "Select an option",
    noOptions: "No options available",
    searchPlaceholder: "Search",
    clearSelection: "Clear selection",
  },
};

export default en;

export type Translations = typeof en;
