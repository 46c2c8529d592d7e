import { NavigationContainer } from "@react-navigation/native";
import { render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AppStack } from "./AppStack";

const state = vi.hoisted(() => ({
  auth: { isAuthResolved: true, isAuthenticated: true, currentUser: { role: "STAFF" } },
  ready: false,
  resets: [] as unknown[],
}));
vi.mock("@/context/AuthContext", () => ({ useAuth: () => state.auth }));
vi.mock("./navigationActions", () => ({ resetRoot: (target: unknown) => state.resets.push(target) }));
vi.mock("./navigationUtilities", async (original) => ({
  ...(await original<object>()),
  useNavigationReady: () => state.ready,
}));
vi.mock("@/context/PosContext", () => ({ PosProvider: ({ children }: { children: unknown }) => children }));
vi.mock("@/screens/StoreSelectScreen", () => ({
  StoreSelectGate: ({ children }: { children: unknown }) => children,
}));
vi.mock("./DemoNavigator", () => ({ DemoNavigator: () => null }));
vi.mock("@/screens/LoginScreen", () => ({ LoginScreen: () => null }));
vi.mock("@/screens/RegisterScreen", () => ({ RegisterScreen: () => null }));

beforeEach(() => {
  state.auth = { isAuthResolved: true, isAuthenticated: true, currentUser: { role: "STAFF" } };
  state.ready = false;
  state.resets = [];
});

const tree = () => (
  <NavigationContainer documentTitle={{ enabled: false }}>
    <AppStack />
  </NavigationContainer>
);

describe("root stack resets", () => {
  it("resets for a sign-out made before the container was ready, once it is", () => {
    const { rerender } = render(tree());
    state.auth = { ...state.auth, isAuthenticated: false };
    rerender(tree());
    expect(state.resets).toEqual([]);
    state.ready = true;
    rerender(tree());
    expect(state.resets).toEqual([{ index: 0, routes: [{ name: "Login" }] }]);
    rerender(tree());
    expect(state.resets).toHaveLength(1);
  });

  it("never resets for the first resolved value, and at once for a later change when ready", () => {
    state.ready = true;
    state.auth = { ...state.auth, isAuthenticated: false };
    const { rerender } = render(tree());
    expect(state.resets).toEqual([]);
    state.auth = { ...state.auth, isAuthenticated: true, currentUser: { role: "SUPER_ADMIN" } };
    rerender(tree());
    expect(state.resets).toEqual([{ index: 0, routes: [{ name: "SuperAdmin" }] }]);
  });
});
