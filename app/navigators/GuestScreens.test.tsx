import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Text } from "@/components/Text";
import { GuestScreens } from "./GuestScreens";
import type { GuestScreenProps } from "./guestNavigation";

vi.mock("@/screens/LoginScreen", () => ({
  LoginScreen: ({ navigation }: GuestScreenProps) => (
    <Text onPress={() => navigation.navigate("Register")} text="login" />
  ),
}));
vi.mock("@/screens/RegisterScreen", () => ({
  RegisterScreen: ({ navigation }: GuestScreenProps) => (
    <Text onPress={() => navigation.popTo("Login")} text="register" />
  ),
}));

afterEach(() => window.history.replaceState(null, "", "/"));

describe("guest screens", () => {
  it("opens the registration at its address, and follows the presses and the browser's back", async () => {
    window.history.replaceState(null, "", "/register");
    render(<GuestScreens followAddress />);
    // The registration's code arrives as its own chunk.
    fireEvent.click(await screen.findByText("register"));
    expect(window.location.pathname).toBe("/");
    fireEvent.click(screen.getByText("login"));
    expect(window.location.pathname).toBe("/register");
    await act(async () => {
      window.history.replaceState(null, "", "/");
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    expect(screen.getByText("login")).toBeTruthy();
  });

  it("leaves the address alone when the navigation has none", async () => {
    window.history.replaceState(null, "", "/register");
    render(<GuestScreens />);
    fireEvent.click(screen.getByText("login"));
    expect(await screen.findByText("register")).toBeTruthy();
    expect(window.location.pathname).toBe("/register");
  });
});
