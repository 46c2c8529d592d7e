/** What the sign-in and registration screens ask of the navigation before anyone is signed in. */
export interface GuestNavigation {
  navigate(name: "Register"): void;
  popTo(name: "Login"): void;
}

export interface GuestScreenProps {
  navigation: GuestNavigation;
}

export type GuestRoute = "Login" | "Register";

/** The address of the registration screen; every other address opens the sign-in. */
export const REGISTER_PATH = "/register";

/** The guest screen an address path opens. */
export function guestRouteOfPath(pathname: string): GuestRoute {
  return pathname.replace(/\/+$/, "") === REGISTER_PATH ? "Register" : "Login";
}
