import { translate } from "@/i18n/translate";
import { errorText } from "@/services/api/apiErrors";
import { Alert } from "@/utils/Alert";

/** Every alert of the sign-in and registration screens: the app's name as title, one "OK". */
export function authAlert(message: string, onPress?: () => void): void {
  Alert.alert(translate("common:appName"), message, [{ text: "OK", onPress }]);
}

/** The text of a failed sign-in or registration, else the generic error. */
export function authErrorMessage(error: unknown): string {
  return errorText(error, translate("auth:genericError"));
}
