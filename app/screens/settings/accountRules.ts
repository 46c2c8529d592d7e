/** The body of a new account, or the reason it cannot be sent. */
import type { UserCreateBody } from "@/queries/settings";

export interface AccountForm {
  fullName: string;
  email: string;
  password: string;
  pinCode: string;
  role: "ADMIN" | "STAFF";
}

export const EMPTY_ACCOUNT: AccountForm = {
  fullName: "",
  email: "",
  password: "",
  pinCode: "",
  role: "STAFF",
};

/**
 * Name, e-mail and password are required (blanks alone do not count) and go as typed; the PIN goes
 * trimmed, and is left out when that leaves nothing.
 */
export function accountBody(
  form: AccountForm,
): { ok: true; body: UserCreateBody } | { ok: false; message: string } {
  if (!form.fullName.trim() || !form.email.trim() || !form.password.trim())
    return { ok: false, message: "Nom, email et mot de passe sont requis" };
  const pin = form.pinCode.trim();
  const body: UserCreateBody = {
    fullName: form.fullName,
    email: form.email,
    password: form.password,
    role: form.role,
  };
  if (pin) body.pinCode = pin;
  // Keep the key order of the request: the role comes last.
  const { role, ...rest } = body;
  return { ok: true, body: { ...rest, role } };
}
