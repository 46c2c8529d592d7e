import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries } from "@/queries/core";
import { ok, type Reply, routeApi, timedOut } from "@/test/apiRoutes";
import { TestSafeArea } from "@/test/TestSafeArea";
import { ProfileScreen } from "./ProfileScreen";

const user = { id: "u1", fullName: "Hery Admin", email: "admin@x.test", role: "ADMIN", isActive: true };
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: user, setCurrentUser: () => {}, logout: async () => {} }),
}));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ statusMessage: "", refreshPrivateData: async () => {} }),
}));

let profileReply: Reply;
beforeEach(() => {
  routeApi((method, path) => (method === "get" && path === "/auth/profile" ? profileReply : ok(null)));
});
afterEach(() => vi.restoreAllMocks());

describe("the profile's load", () => {
  it("that gets no answer in time is told as a load that failed, with Réessayer, and shows the stored user", async () => {
    profileReply = timedOut;
    render(
      <SessionQueries session="test">
        <TestSafeArea>
          <ProfileScreen />
        </TestSafeArea>
      </SessionQueries>,
    );
    const failure = await screen.findByTestId("profile-load-failure");
    expect(failure.textContent).toContain("Impossible de charger le profil");
    expect(failure.textContent).not.toMatch(/peut-être été enregistrée|appuyer de nouveau/u);
    expect(screen.getByText("Hery Admin")).toBeTruthy();

    profileReply = {
      ok: true,
      status: 200,
      data: { result: { user: { ...user, fullName: "Hery R." } } },
      problem: null,
    };
    fireEvent.click(screen.getByTestId("profile-load-retry"));
    await waitFor(() => expect(screen.queryByTestId("profile-load-failure")).toBeNull());
    expect(screen.getByText("Hery R.")).toBeTruthy();
  });
});
