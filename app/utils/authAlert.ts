import { translate } from "@/i18n/translate";
import { errorText, isTimeout } from "@/services/api/apiErrors";
import { Alert } from "@/utils/Alert";

/** Every alert of the sign-in and registration screens: the app's name as title, one "OK". */
export function authAlert(message: string, onPress?: () => void): void {
  Alert.alert(translate("common:appName"), message, [{ text: "OK", onPress }]);
}

/** The text of a failed sign-in or registration, else the generic error. */
export function authErrorMessage(error: unknown): string {
  return errorText(error, translate("auth:genericError"));
}

/**
 * A sign-in that got no answer in time: no session was opened (a late answer opens none), and
 * signing in again is the way. A sign-in records nothing, so nothing "may have been recorded".
 */
export const SIGN_IN_TIMEOUT_TEXT =
  "Le serveur n'a pas répondu à temps : vous n'êtes pas connecté. Vérifiez la connexion, puis réessayez.";

/** The text of a failed sign-in: a time-out in the sign-in's words, else as `authErrorMessage`. */
export function signInErrorMessage(error: unknown): string {
  return isTimeout(error) ? SIGN_IN_TIMEOUT_TEXT : authErrorMessage(error);
}
