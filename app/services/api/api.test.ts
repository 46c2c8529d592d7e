import * as apisauce from "apisauce";
import type { AxiosAdapter } from "axios";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClient, apiPath, type HttpEngine, LARGE_ANSWER, SESSION_KEPT_TEXT, unwrap } from "./api";
import { getApiErrorMessage, isTimeout, NETWORK_TEXT, SERVER_ERROR_TEXT, TIMEOUT_TEXT } from "./apiErrors";
import {
  type RecordedRequest,
  type Reply,
  startTestServer,
  type TestServer,
  unusedBaseURL,
} from "./testing/httpServer";

let server: TestServer;

beforeEach(async () => {
  server = await startTestServer();
});
afterEach(async () => {
  await server.close();
});

function bearer(request: RecordedRequest): string | undefined {
  return request.headers.authorization;
}

function clientWithTokens(onTokensRefreshed = vi.fn(), onUnauthorized = vi.fn()) {
  const client = new ApiClient({ baseURL: server.baseURL });
  client.setAuthHandlers({
    accessToken: "old-access",
    refreshToken: "old-refresh",
    onTokensRefreshed,
    onUnauthorized,
  });
  return { client, onTokensRefreshed, onUnauthorized };
}

/** The back-end accepts only "new-access"; a refresh answers `refreshBody`. */
function expiringBackend(refreshBody: unknown, refreshDelayMs = 30) {
  server.setHandler((request) => {
    if (request.path === "/auth/refresh") return { json: refreshBody, delayMs: refreshDelayMs };
    if (bearer(request) !== "Bearer new-access") return { status: 401, json: { error: "Session expirée" } };
    return { json: { result: request.path } };
  });
}

describe("shared refresh", () => {
  it("serves three 401s with one refresh and repeats each request once with the new token", async () => {
    expiringBackend({
      accessToken: "new-access",
      refreshToken: "new-refresh",
      organization: { name: "Org" },
    });
    const { client, onTokensRefreshed, onUnauthorized } = clientWithTokens();

    const answers = await Promise.all(
      [apiPath`/a`, apiPath`/b`, apiPath`/c`].map((path) => client.get<{ result: string }>(path)),
    );

    expect(answers.map((a) => [a.ok, a.data?.result])).toEqual([
      [true, "/a"],
      [true, "/b"],
      [true, "/c"],
    ]);
    const refreshes = server.requests.filter((r) => r.path === "/auth/refresh");
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0].body).toEqual({ refreshToken: "old-refresh" });
    expect(bearer(refreshes[0])).toBeUndefined();
    const repeats = server.requests.filter(
      (r) => r.path !== "/auth/refresh" && bearer(r) === "Bearer new-access",
    );
    expect(repeats.map((r) => r.path).sort()).toEqual(["/a", "/b", "/c"]);
    expect(onTokensRefreshed).toHaveBeenCalledTimes(1);
    expect(onTokensRefreshed).toHaveBeenCalledWith({
      accessToken: "new-access",
      refreshToken: "new-refresh",
      organization: { name: "Org" },
    });
    expect(onUnauthorized).not.toHaveBeenCalled();
  });

  it("passes no organisation key on when the refresh answer has none", async () => {
    expiringBackend({ accessToken: "new-access", refreshToken: "new-refresh" });
    const { client, onTokensRefreshed } = clientWithTokens();
    await client.get(apiPath`/a`);
    expect(onTokensRefreshed.mock.calls[0][0]).not.toHaveProperty("organization");
  });

  it.each([
    ["an access token but no refresh token", { json: { accessToken: "new-access" } }],
    ["an empty refresh token", { json: { accessToken: "new-access", refreshToken: "" } }],
    ["a refusal", { status: 401, json: { error: "Session expirée — reconnectez-vous" } }],
    ["an empty body", { text: "" }],
  ])("ends the session once when the refresh answers %s", async (_case, refreshReply) => {
    server.setHandler((request) =>
      request.path === "/auth/refresh"
        ? { ...refreshReply, delayMs: 20 }
        : { status: 401, json: { error: "expired" } },
    );
    const { client, onTokensRefreshed, onUnauthorized } = clientWithTokens();

    const answers = await Promise.all([client.get(apiPath`/a`), client.get(apiPath`/b`)]);

    expect(answers.map((a) => a.status)).toEqual([401, 401]);
    expect(answers.map((a) => getApiErrorMessage(a))).toEqual(["expired", "expired"]);
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
    expect(onTokensRefreshed).not.toHaveBeenCalled();
    // The pair is forgotten: the next request goes out without a bearer and finds no token to refresh.
    await client.get(apiPath`/c`);
    const last = server.requests.filter((r) => r.path === "/c");
    expect(bearer(last[0])).toBeUndefined();
    expect(server.requests.filter((r) => r.path === "/auth/refresh")).toHaveLength(1);
    expect(onUnauthorized).toHaveBeenCalledTimes(2);
  });

  it("returns a repeated request's 401 as is, with no second refresh", async () => {
    server.setHandler((request) =>
      request.path === "/auth/refresh"
        ? { json: { accessToken: "new-access", refreshToken: "new-refresh" } }
        : { status: 401, json: { error: `refused ${bearer(request) ?? "none"}` } },
    );
    const { client, onUnauthorized } = clientWithTokens();

    const answer = await client.get(apiPath`/a`);

    expect(answer.status).toBe(401);
    expect(getApiErrorMessage(answer)).toBe("refused Bearer new-access");
    expect(server.requests.map((r) => r.path)).toEqual(["/a", "/auth/refresh", "/a"]);
    expect(onUnauthorized).not.toHaveBeenCalled();
  });

  it("never refreshes for a request sent with skipAuthRefresh or without retry", async () => {
    server.setHandler(() => ({ status: 401, json: { error: "E-mail ou mot de passe incorrect" } }));
    const { client, onUnauthorized } = clientWithTokens();

    const skipped = await client.post(apiPath`/auth/login`, { email: "a@b.c" }, { skipAuthRefresh: true });
    const noRetry = await client.get(apiPath`/x`, undefined, { retryOnUnauthorized: false });

    expect([skipped.status, noRetry.status]).toEqual([401, 401]);
    expect(server.requests.map((r) => r.path)).toEqual(["/auth/login", "/x"]);
    expect(onUnauthorized).not.toHaveBeenCalled();
  });

  it("ends the session without a request when no refresh token is held", async () => {
    server.setHandler(() => ({ status: 401, json: {} }));
    const client = new ApiClient({ baseURL: server.baseURL });
    const onUnauthorized = vi.fn();
    client.setAuthHandlers({ accessToken: "a", refreshToken: null, onUnauthorized });
    await client.get(apiPath`/x`);
    expect(server.requests.map((r) => r.path)).toEqual(["/x"]);
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });
});

describe("a renewal that meets no answer keeps the session", () => {
  // The refresh's answer, by case; every other path accepts only "new-access".
  it.each([
    ["no answer", { drop: true }, "NETWORK_ERROR", true],
    [
      "a time-out",
      { json: { accessToken: "late", refreshToken: "late" }, delayMs: 400 },
      "TIMEOUT_ERROR",
      true,
    ],
    ["a 503", { status: 503, json: { error: "Service indisponible" } }, "SERVER_ERROR", true],
    ["a full disk (507)", { status: 507, json: { error: "Disque plein" } }, "SERVER_ERROR", true],
    ["a refusal (401)", { status: 401, json: { error: "Session expirée" } }, "CLIENT_ERROR", false],
    ["a refusal (403)", { status: 403, json: { error: "Compte désactivé" } }, "CLIENT_ERROR", false],
  ] as const)("when the refresh meets %s", async (_case, refreshReply, problem, kept) => {
    let refreshes = 0;
    server.setHandler((request) => {
      if (request.path === "/auth/refresh") {
        refreshes += 1;
        // The second renewal, once the back-end is back, succeeds.
        return refreshes === 1
          ? refreshReply
          : { json: { accessToken: "new-access", refreshToken: "new-refresh" } };
      }
      if (bearer(request) !== "Bearer new-access") return { status: 401, json: { error: "Session expirée" } };
      return { json: { result: "fresh" } };
    });
    const client = new ApiClient({ baseURL: server.baseURL, timeout: 200 });
    const onTokensRefreshed = vi.fn();
    const onUnauthorized = vi.fn();
    client.setAuthHandlers({
      accessToken: "old-access",
      refreshToken: "old-refresh",
      onTokensRefreshed,
      onUnauthorized,
    });

    const answers = await Promise.all([client.post(apiPath`/orders`, { n: 1 }), client.get(apiPath`/menu`)]);

    expect(server.requests.filter((r) => r.path === "/auth/refresh")).toHaveLength(1);
    if (!kept) {
      expect(answers.map((a) => [a.status, getApiErrorMessage(a)])).toEqual([
        [401, "Session expirée"],
        [401, "Session expirée"],
      ]);
      expect(onUnauthorized).toHaveBeenCalledTimes(1);
      return;
    }
    for (const answer of answers) {
      expect(answer.ok).toBe(false);
      expect(getApiErrorMessage(answer)).toBe(SESSION_KEPT_TEXT);
      expect(answer.problem).toBe(problem);
    }
    expect(onUnauthorized).not.toHaveBeenCalled();
    // The next request tries the renewal again with the refresh token still held.
    const next = await client.get<{ result: string }>(apiPath`/menu`);
    expect([next.ok, next.data?.result]).toEqual([true, "fresh"]);
    const bodies = server.requests.filter((r) => r.path === "/auth/refresh").map((r) => r.body);
    expect(bodies).toEqual([{ refreshToken: "old-refresh" }, { refreshToken: "old-refresh" }]);
    expect(onTokensRefreshed).toHaveBeenCalledTimes(1);
    expect(onUnauthorized).not.toHaveBeenCalled();
  });
});

describe("a refresh belongs to the session it began in", () => {
  /** The back-end holds each refresh until the test answers it; every other path answers 401. */
  function heldRefresh() {
    let answer: (reply: Reply) => void = () => {};
    let arrived: () => void = () => {};
    const refreshArrived = new Promise<void>((resolve) => (arrived = resolve));
    server.setHandler((request) => {
      if (request.path !== "/auth/refresh") return { status: 401, json: { error: "expired" } };
      arrived();
      return new Promise<Reply>((resolve) => (answer = resolve));
    });
    return { refreshArrived, answer: (reply: Reply) => answer(reply) };
  }

  it.each([
    ["new tokens", { json: { accessToken: "a-late", refreshToken: "r-late" } }],
    ["a refusal", { status: 401, json: { error: "Session expirée" } }],
  ])("drops a late refresh answering %s after a logout and another sign-in", async (_case, late) => {
    const refresh = heldRefresh();
    const { client, onTokensRefreshed, onUnauthorized } = clientWithTokens();
    const waiting = client.get(apiPath`/a`);
    await refresh.refreshArrived;

    client.forgetSession();
    const signedInB = { onTokensRefreshed: vi.fn(), onUnauthorized: vi.fn() };
    client.setAuthHandlers({ accessToken: "a-B", refreshToken: "r-B", ...signedInB });
    refresh.answer(late);

    expect((await waiting).status).toBe(401);
    for (const handler of [onTokensRefreshed, onUnauthorized, ...Object.values(signedInB)])
      expect(handler).not.toHaveBeenCalled();
    server.setHandler(() => ({ json: {} }));
    await client.get(apiPath`/b`);
    expect(bearer(server.requests.at(-1) as RecordedRequest)).toBe("Bearer a-B");
  });

  it("a 401 of a request sent before the logout renews nothing and ends nothing", async () => {
    heldRefresh();
    const { client, onUnauthorized } = clientWithTokens();
    const inFlight = client.get(apiPath`/a`);
    client.forgetSession();
    expect((await inFlight).status).toBe(401);
    expect(server.requests.map((r) => r.path)).toEqual(["/a"]);
    expect(onUnauthorized).not.toHaveBeenCalled();
  });

  it("a 401 of the new session starts its own refresh while the ended session's one is still out", async () => {
    const refresh = heldRefresh();
    const { client } = clientWithTokens();
    void client.get(apiPath`/a`);
    await refresh.refreshArrived;
    client.forgetSession();
    client.setAuthHandlers({ accessToken: "a-B", refreshToken: "r-B" });
    void client.get(apiPath`/b`);
    await vi.waitFor(() =>
      expect(server.requests.filter((r) => r.path === "/auth/refresh").map((r) => r.body)).toEqual([
        { refreshToken: "old-refresh" },
        { refreshToken: "r-B" },
      ]),
    );
  });
});

describe("requests", () => {
  it("sends JSON headers, the bearer, and leaves absent query and body keys out", async () => {
    const { client } = clientWithTokens();
    await client.get(apiPath`/orders`, { limit: "50", storeId: undefined });
    await client.post(apiPath`/auth/login`, { email: "a@b.c", password: "p", organization: undefined });

    const [get, post] = server.requests;
    expect(get.query).toEqual({ limit: "50" });
    expect(bearer(get)).toBe("Bearer old-access");
    expect(get.headers.accept).toBe("application/json");
    expect(post.headers["content-type"]).toContain("application/json");
    expect(post.body).toEqual({ email: "a@b.c", password: "p" });
    expect(Object.keys(post.body as object)).toEqual(["email", "password"]);
  });

  it("escapes query values, leaves out empty ones and sends no body or JSON type with a GET", async () => {
    const client = new ApiClient({ baseURL: `${server.baseURL}/` });
    await client.get(apiPath`/cards/search`, { q: "a&b=c d+é", empty: null, n: 0, yes: false });

    const [get] = server.requests;
    expect(get.path).toBe("/cards/search");
    expect(get.query).toEqual({ q: "a&b=c d+é", n: "0", yes: "false" });
    expect(get.body).toBeUndefined();
    expect(get.headers["content-type"]).toBeUndefined();
  });
});

describe("requests beyond the connections wait their turn unsent", () => {
  it("keeps a few out at once, and counts each time-out from when its request is sent", async () => {
    const timeout = 400;
    // "/a" and "/b" are never answered: each times out and frees its place. "/c" and "/d", made at
    // the same moment, wait unsent until then; they are answered once both are out, "/e" and "/f" at
    // once. Only the client's own time-outs decide when anything goes out, so a slow machine makes
    // the requests later, never otherwise.
    const arrivedAfter = new Map<string, number>();
    let bothOut = () => {};
    const pair = new Promise<void>((resolve) => {
      bothOut = resolve;
    });
    const start = Date.now();
    server.setHandler(async (request) => {
      arrivedAfter.set(request.path, Date.now() - start);
      if (request.path === "/a" || request.path === "/b") await new Promise(() => {});
      if (request.path === "/c" || request.path === "/d") {
        if (arrivedAfter.has("/c") && arrivedAfter.has("/d")) bothOut();
        await pair;
      }
      return { json: { result: request.path } };
    });
    const client = new ApiClient({ baseURL: server.baseURL, timeout, maxInFlight: 2 });

    const paths = ["a", "b", "c", "d", "e", "f"].map((name) => apiPath`/${name}`);
    const answers = await Promise.all(paths.map((path) => client.get<{ result: string }>(path)));

    expect(answers.slice(0, 2).map((a) => getApiErrorMessage(a))).toEqual([TIMEOUT_TEXT, TIMEOUT_TEXT]);
    // Sent after waiting their turn for as long as the time-out, and answered all the same.
    expect(answers.slice(2).map((a) => [a.ok, a.data?.result])).toEqual(paths.slice(2).map((p) => [true, p]));
    for (const path of ["/c", "/d"]) expect(arrivedAfter.get(path)).toBeGreaterThanOrEqual(timeout - 5);
    // Two at a time, in the order they were made.
    const sentPaths = server.requests.map((r) => r.path);
    expect([0, 2, 4].map((i) => sentPaths.slice(i, i + 2).sort())).toEqual([
      ["/a", "/b"],
      ["/c", "/d"],
      ["/e", "/f"],
    ]);
  });

  it("still times out a request whose own answer is late, and frees its place", async () => {
    server.setHandler((request) => ({ json: {}, delayMs: request.path === "/slow" ? 500 : 0 }));
    const client = new ApiClient({ baseURL: server.baseURL, timeout: 150, maxInFlight: 1 });
    const [slow, next] = await Promise.all([client.get(apiPath`/slow`), client.get(apiPath`/next`)]);
    expect(getApiErrorMessage(slow)).toBe(TIMEOUT_TEXT);
    expect(next.ok).toBe(true);
  });

  it("sends a request that waited past the end of its session with no token, not the next session's", async () => {
    server.setHandler(() => ({ json: {}, delayMs: 50 }));
    const client = new ApiClient({ baseURL: server.baseURL, maxInFlight: 1 });
    client.setAuthHandlers({ accessToken: "a-A", refreshToken: "r-A" });
    const busy = client.get(apiPath`/busy`);
    const waiting = client.post(apiPath`/orders`, { n: 1 });
    await vi.waitFor(() => expect(server.requests).toHaveLength(1));
    client.forgetSession();
    client.setAuthHandlers({ accessToken: "a-B", refreshToken: "r-B" });
    await Promise.all([busy, waiting]);
    expect(server.requests.map((r) => `${r.path} ${bearer(r) ?? "none"}`)).toEqual([
      "/busy Bearer a-A",
      "/orders none",
    ]);
  });

  it("sends the session's renewal before the requests still waiting", async () => {
    server.setHandler((request) => {
      if (request.path === "/auth/refresh")
        return { json: { accessToken: "new-access", refreshToken: "new-refresh" } };
      if (bearer(request) !== "Bearer new-access") return { status: 401, json: {}, delayMs: 30 };
      return { json: {} };
    });
    const client = new ApiClient({ baseURL: server.baseURL, maxInFlight: 1 });
    client.setAuthHandlers({ accessToken: "old-access", refreshToken: "old-refresh" });
    const answers = await Promise.all([
      client.get(apiPath`/a`),
      client.get(apiPath`/b`),
      client.get(apiPath`/c`),
    ]);
    expect(answers.every((a) => a.ok)).toBe(true);
    // "/a" and "/b" met the 401 while "/c" waited: the renewal went before "/c", which then went out
    // once, with the new token.
    expect(server.requests.map((r) => `${r.path} ${bearer(r) ?? "none"}`)).toEqual([
      "/a Bearer old-access",
      "/b Bearer old-access",
      "/auth/refresh none",
      "/c Bearer new-access",
      "/a Bearer new-access",
      "/b Bearer new-access",
    ]);
  });
});

describe("large answers", () => {
  it.each([
    ["a JSON body", { json: { data: [{ name: "Complète 🎱" }] } }, true, { data: [{ name: "Complète 🎱" }] }],
    ["a refusal", { status: 403, json: { error: "Accès refusé" } }, false, { error: "Accès refusé" }],
    ["a plain text", { status: 502, text: "Bad gateway" }, false, "Bad gateway"],
  ])("reads %s taken as bytes as any other answer", async (_what, reply, ok, data) => {
    server.setHandler(() => reply);
    const { client } = clientWithTokens();
    const response = await client.get(apiPath`/orders`, {}, LARGE_ANSWER);
    expect(response.ok).toBe(ok);
    expect(response.data).toEqual(data);
    if (!ok) expect(getApiErrorMessage(response)).toBe(typeof data === "string" ? data : "Accès refusé");
  });
});

describe("error text", () => {
  it.each([
    ["the error field", { status: 400, json: { error: "Nom requis" } }, "Nom requis"],
    ["a plain-text body", { status: 500, text: "Passerelle en panne" }, "Passerelle en panne"],
    ["a blank text body with 502", { status: 502, text: "   " }, SERVER_ERROR_TEXT],
    ["an empty JSON object with 404", { status: 404, json: {} }, "Unknown error"],
    ["a blank error field", { status: 409, json: { error: "  " } }, "Unknown error"],
    ["an error field that is not a text", { status: 400, json: { error: { code: 3 } } }, "Unknown error"],
  ])("uses %s", async (_case, reply, expected) => {
    server.setHandler(() => reply);
    const client = new ApiClient({ baseURL: server.baseURL });
    const answer = await client.get(apiPath`/x`);
    expect(answer.ok).toBe(false);
    expect(getApiErrorMessage(answer)).toBe(expected);
    expect(() => unwrap(answer)).toThrow(expected);
  });

  it("says in French, with no status, that the back-end cannot be reached", async () => {
    const client = new ApiClient({ baseURL: await unusedBaseURL() });
    const answer = await client.get(apiPath`/health`);
    expect(answer.ok).toBe(false);
    expect(answer.status).toBeUndefined();
    expect(answer.problem).toBe("NETWORK_ERROR");
    expect(getApiErrorMessage(answer)).toBe(NETWORK_TEXT);
  });

  it("says in French, never as a code, that an answer did not come in time, and which request it was", async () => {
    server.setHandler(() => ({ json: {}, delayMs: 300 }));
    const client = new ApiClient({ baseURL: server.baseURL, timeout: 50 });
    const answer = await client.get(apiPath`/slow`);
    expect(answer.problem).toBe("TIMEOUT_ERROR");
    expect(getApiErrorMessage(answer)).toBe(TIMEOUT_TEXT);
    // The transport's words hold for a read too: they say nothing of a record.
    expect(TIMEOUT_TEXT).toMatch(/n'a pas répondu à temps/);
    expect(TIMEOUT_TEXT).not.toMatch(/enregistr|sans risque/);
    let thrown: unknown;
    try {
      unwrap(answer);
    } catch (error) {
      thrown = error;
    }
    expect(isTimeout(thrown)).toBe(true);
    expect(thrown).toMatchObject({ request: "read" });
    expect(isTimeout(new Error("NETWORK_ERROR"))).toBe(false);
    const write = await client.post(apiPath`/slow`, {});
    expect(() => unwrap(write)).toThrow(expect.objectContaining({ request: "write" }));
  });

  it("falls back to the given text, else Unknown error", () => {
    expect(getApiErrorMessage({ data: undefined, problem: null })).toBe("Unknown error");
    expect(getApiErrorMessage({ data: "", problem: null }, "Autre")).toBe("Autre");
  });
});

describe("HTTP engine fetched on its own", () => {
  /** An adapter that answers every request with its full address, in the order they go out. */
  function echoAdapter() {
    const sent: string[] = [];
    const adapter: AxiosAdapter = async (config) => {
      const address = `${config.method} ${config.baseURL}${config.url}`;
      sent.push(address);
      return { data: { address }, status: 200, statusText: "OK", headers: {}, config };
    };
    return { adapter, sent };
  }

  it("starts fetching when the client is made and sends what waited, in order, once it arrives", async () => {
    let arrive: (engine: HttpEngine) => void = () => {};
    const loadEngine = vi.fn(() => new Promise<HttpEngine>((resolve) => (arrive = resolve)));
    const { adapter, sent } = echoAdapter();
    const client = new ApiClient({ baseURL: "http://first", adapter, loadEngine });
    expect(loadEngine).toHaveBeenCalledTimes(1);

    const early = client.get<{ address: string }>(apiPath`/a`);
    client.setBaseURL("http://second");
    const later = [client.post(apiPath`/b`, { n: 1 }), client.delete(apiPath`/c`)];
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sent).toEqual([]);

    arrive(apisauce);
    const answer = await early;
    await Promise.all(later);

    expect([answer.ok, answer.data?.address]).toEqual([true, "get http://first/a"]);
    expect(sent).toEqual(["get http://first/a", "post http://second/b", "delete http://second/c"]);
    await client.get(apiPath`/d`);
    expect(sent.at(-1)).toBe("get http://second/d");
    expect(loadEngine).toHaveBeenCalledTimes(1);
  });

  it("answers as unreachable while the engine cannot be fetched, and asks for it again on the next request", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const loadEngine = vi
      .fn<() => Promise<HttpEngine>>()
      .mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"))
      .mockResolvedValue(apisauce);
    const { adapter, sent } = echoAdapter();
    const client = new ApiClient({ baseURL: "http://till", adapter, loadEngine });

    const failed = await Promise.all([client.get(apiPath`/a`), client.post(apiPath`/b`)]);

    for (const answer of failed) {
      expect(answer).toMatchObject({ ok: false, problem: "NETWORK_ERROR" });
      expect(answer.status).toBeUndefined();
      expect(answer.data).toBeUndefined();
      expect(getApiErrorMessage(answer)).toBe(NETWORK_TEXT);
    }
    expect(loadEngine).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);

    const answer = await client.get(apiPath`/c`);
    expect(answer.ok).toBe(true);
    expect(sent).toEqual(["get http://till/c"]);
    expect(loadEngine).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });
});
