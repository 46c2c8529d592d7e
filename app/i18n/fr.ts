import type { Translations } from "./en";

const fr: Translations = {
  common: {
    appName: "Caisse",
    sessionExpiredTitle: "Session expiree",
    sessionExpiredMessage: "Reconnectez-vous pour continuer.",
  },
  auth: {
    email: "Email",
    password: "Mot de passe",
    confirmPassword: "Confirmer le mot de passe",
    passwordMismatch: "Les mots de passe ne correspondent pas.",
    genericError: "Une erreur est survenue. Reessaye.",
  },
  selectField: {
    selectPlaceholder: "Selectionner une option",
    noOptions: "Aucune option disponible",
    searchPlaceholder: "Rechercher",
    clearSelection: "Effacer la selection",
  },
};

export default fr;
