/**
 * The one HTTP client of the interface. It adds the bearer token, renews an expired session once
 * for every request waiting on it, and repeats each request that met a 401 once. It never throws on
 * an HTTP failure: every operation resolves to an `ApiResponse`; service functions call it through
 * `endpoint`, which turns a failure into an error and unwraps the answer's envelope.
 *
 * Its HTTP engine (apisauce, with axios under it) is a chunk of its own, kept out of the first
 * script: a client starts fetching it as soon as it is made (the page's client while the first
 * screen draws), and a request made before it has arrived waits for it.
 *
 * At most `maxInFlight` requests are out at once; the others wait in the client's own queue, in the
 * order they were made. A page holds only a few connections per host, and a request handed to it
 * beyond them would wait in the page's queue with its time-out already counting: here the time-out
 * starts when the request leaves the queue, so a slow link makes requests late, never timed out
 * while they have not even been sent.
 */

import type { ApisauceInstance, PROBLEM_CODE, ApiResponse as SauceResponse } from "apisauce";
import type { AxiosAdapter, AxiosError, AxiosRequestConfig } from "axios";
import { API_URL } from "@/config";
import type { OrganizationSummary } from "@/models/auth";
import { ApiError, getApiErrorMessage, isRecord, requestKindOfAnswer, SESSION_KEPT_TEXT } from "./apiErrors";
import { RequestGate } from "./requestGate";

export type ApiProblem = PROBLEM_CODE;

/**
 * What every client operation resolves to: `ok`, `status` (absent when no answer arrived), `data`
 * (the body parsed as JSON, the raw text when it is not JSON, empty when there is none) and
 * `problem` (null when ok, else the transport's code).
 */
export type ApiResponse<T = unknown, U = T> = SauceResponse<T, U>;

export interface RequestOptions extends AxiosRequestConfig {
  /** A 401 answer is returned as is: no refresh, no repeat. */
  skipAuthRefresh?: boolean;
  /** A 401 answer may start the shared refresh and one repeat (the repeat itself is sent with false). */
  retryOnUnauthorized?: boolean;
}

export interface RefreshedTokens {
  accessToken: string;
  refreshToken: string;
  /** The refresh answer's organisation as given; absent when the answer had none. */
  organization?: OrganizationSummary | null;
}

export interface AuthHandlers {
  accessToken?: string | null;
  refreshToken?: string | null;
  onTokensRefreshed?: (tokens: RefreshedTokens) => void;
  onUnauthorized?: () => void;
}

type Method = "get" | "delete" | "post" | "put" | "patch";

export const REQUEST_TIMEOUT_MS = 10000;

/** Requests out at once: the connections a page keeps to one host. */
export const MAX_IN_FLIGHT = 6;

export { SESSION_KEPT_TEXT } from "./apiErrors";

/** What the client takes from its HTTP engine's module. */
export type HttpEngine = Pick<typeof import("apisauce"), "create">;

export interface ApiClientConfig {
  baseURL: string;
  timeout?: number;
  /** Requests out at once (`MAX_IN_FLIGHT` unless given); the others wait their turn, unsent. */
  maxInFlight?: number;
  /** Replaces the HTTP layer (tests). */
  adapter?: AxiosAdapter;
  /** Replaces the fetching of the HTTP engine's chunk (tests). */
  loadEngine?: () => Promise<HttpEngine>;
}

const loadHttpEngine = (): Promise<HttpEngine> => import("apisauce");

/**
 * The answer to a request that found no engine (its chunk could not be fetched): what apisauce
 * gives when no connection is to be had.
 */
function engineUnreachable<T>(cause: unknown): ApiResponse<T> {
  return {
    ok: false,
    problem: "NETWORK_ERROR",
    originalError: new Error("Network Error", { cause }) as AxiosError<T>,
  };
}

type Engine = { sauce: ApisauceInstance } | { failure: unknown };

/**
 * How a renewal ended: new tokens held; refused by the back-end (the session is over); or not
 * answered (no answer, a time-out, a server failure), the session kept as it was.
 */
type Renewal =
  { outcome: "renewed" } | { outcome: "refused" } | { outcome: "unanswered"; answer: ApiResponse<unknown> };

const RENEWED: Renewal = { outcome: "renewed" };
const REFUSED: Renewal = { outcome: "refused" };

/** A refusal of the renewal itself: the back-end says this session is over. */
export function refusesSession(status: number | undefined): boolean {
  return status === 401 || status === 403;
}

function nonEmptyString(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

export class ApiClient {
  private readonly config: ApiClientConfig;
  private baseURL: string;
  /** The engine's fetch, once started; a failed one is forgotten so that the next request asks again. */
  private engine: Promise<Engine> | null = null;
  private accessToken: string | null = null;
  private refreshToken: string | null = null;
  private handlers: AuthHandlers = {};
  /**
   * The session the held pair belongs to: a new number when a session begins or ends (a pair held
   * after none, none after a pair), never at a renewal. A request, and a refresh, belong to the
   * session they were sent in: once it is over, their 401 renews nothing and their answer stores
   * nothing.
   */
  private session = 0;
  private refreshInFlight: { session: number; attempt: Promise<Renewal> } | null = null;
  private readonly gate: RequestGate;

  constructor(config: ApiClientConfig) {
    this.config = config;
    this.baseURL = config.baseURL;
    this.gate = new RequestGate(config.maxInFlight ?? MAX_IN_FLIGHT);
    void this.sauce();
  }

  /** Points the client at another back-end (tests and tools): every request made from now on. */
  setBaseURL(baseURL: string): void {
    this.baseURL = baseURL;
  }

  /**
   * The engine, or why it could not be had. Every request awaits the same attempt, so requests go
   * out in the order they were made, whether or not they had to wait for it.
   */
  private async sauce(): Promise<Engine> {
    if (!this.engine) this.engine = this.startEngine();
    const attempt = this.engine;
    const result = await attempt;
    if ("failure" in result && this.engine === attempt) this.engine = null;
    return result;
  }

  private async startEngine(): Promise<Engine> {
    const { adapter, loadEngine = loadHttpEngine, timeout = REQUEST_TIMEOUT_MS } = this.config;
    try {
      const { create } = await loadEngine();
      return {
        sauce: create({
          baseURL: this.baseURL,
          timeout,
          headers: { Accept: "application/json", "Content-Type": "application/json" },
          ...(adapter ? { adapter } : {}),
        }),
      };
    } catch (failure) {
      console.warn("[api] the HTTP engine could not be fetched", failure);
      return { failure };
    }
  }

  /** Replaces the handlers and the token pair held in memory (an absent token becomes null). */
  setAuthHandlers(handlers: AuthHandlers): void {
    this.handlers = handlers;
    this.holdPair(handlers.accessToken ?? null, handlers.refreshToken ?? null);
  }

  /** Ends the session held, at once: the pair is forgotten and nothing sent in it renews or stores. */
  forgetSession(): void {
    this.holdPair(null, null);
  }

  private holdPair(accessToken: string | null, refreshToken: string | null): void {
    const held = this.accessToken !== null || this.refreshToken !== null;
    const next = accessToken !== null || refreshToken !== null;
    if (held !== next) this.session++;
    this.accessToken = accessToken;
    this.refreshToken = refreshToken;
  }

  get<T = unknown>(path: ApiPath, query?: object, options?: RequestOptions): Promise<ApiResponse<T>> {
    return this.request<T>("get", path, query, options);
  }

  delete<T = unknown>(path: ApiPath, query?: object, options?: RequestOptions): Promise<ApiResponse<T>> {
    return this.request<T>("delete", path, query, options);
  }

  post<T = unknown>(path: ApiPath, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>> {
    return this.request<T>("post", path, body, options);
  }

  put<T = unknown>(path: ApiPath, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>> {
    return this.request<T>("put", path, body, options);
  }

  patch<T = unknown>(path: ApiPath, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>> {
    return this.request<T>("patch", path, body, options);
  }

  private async request<T>(
    method: Method,
    path: ApiPath,
    arg: unknown,
    options: RequestOptions = {},
  ): Promise<ApiResponse<T>> {
    const { skipAuthRefresh = false, retryOnUnauthorized = true, ...rest } = options;
    const headers: Record<string, string> = { ...((rest.headers as Record<string, string>) ?? {}) };
    const config: AxiosRequestConfig = { ...rest, headers };
    const session = this.session;

    const response = await this.send<T>(method, path, arg, config, { bearerOf: session });
    // A 401 of a session that has ended since (a logout, another sign-in) is returned as is.
    if (response.status === 401 && !skipAuthRefresh && retryOnUnauthorized && session === this.session) {
      const renewal = await this.renewSession();
      if (renewal.outcome === "renewed") {
        return this.request<T>(method, path, arg, { ...options, retryOnUnauthorized: false });
      }
      if (renewal.outcome === "unanswered") return sessionKept<T>(response, renewal.answer);
    }
    return response;
  }

  private async send<T>(
    method: Method,
    path: string,
    arg: unknown,
    config: AxiosRequestConfig,
    as: { bearerOf: number } | "renewal",
  ): Promise<ApiResponse<T>> {
    // The back-end of the moment the request is made, even when it waits for the engine or its turn.
    const sent: AxiosRequestConfig = { baseURL: this.baseURL, ...config };
    const engine = await this.sauce();
    if ("failure" in engine) return engineUnreachable<T>(engine.failure);
    const { sauce } = engine;
    // The engine's time-out starts with the call below: once the request has its place. The bearer
    // is the one held then, so a request that waited past a renewal goes with the new token; one
    // whose session ended while it waited goes with none (another session's token is never its own).
    const leave = await this.gate.enter(as === "renewal");
    if (as !== "renewal" && as.bearerOf === this.session && this.accessToken)
      sent.headers = { ...(sent.headers ?? {}), Authorization: `Bearer ${this.accessToken}` };
    try {
      const response =
        method === "get" || method === "delete"
          ? await sauce[method]<T>(path, (arg ?? {}) as object, sent)
          : await sauce[method]<T>(path, arg, sent);
      if (response.status === null || response.status === undefined) delete response.status;
      return response;
    } finally {
      leave();
    }
  }

  /**
   * The shared refresh: at most one in flight for the session held; every 401 of that session that
   * arrives meanwhile waits on it.
   */
  private renewSession(): Promise<Renewal> {
    if (this.refreshInFlight?.session === this.session) return this.refreshInFlight.attempt;
    const entry = { session: this.session, attempt: Promise.resolve(REFUSED) };
    entry.attempt = this.refreshOnce().finally(() => {
      if (this.refreshInFlight === entry) this.refreshInFlight = null;
    });
    this.refreshInFlight = entry;
    return entry.attempt;
  }

  /**
   * One renewal. Only the back-end's refusal of it (401, 403), or an answer that is not a pair of
   * tokens, ends the session; a renewal that met no answer, a time-out or a server failure keeps
   * the tokens held, so that the next 401 tries again.
   */
  private async refreshOnce(): Promise<Renewal> {
    const held = this.refreshToken;
    if (!held) return this.endSession();
    const session = this.session;
    // The plain instance: no bearer header and no refresh of its own on 401; ahead of the queue.
    const answer = await this.send<unknown>("post", "/auth/refresh", { refreshToken: held }, {}, "renewal");
    // Its session ended while it ran: its outcome, new tokens or a refusal, belongs to nobody.
    if (session !== this.session) return REFUSED;
    if (!answer.ok && !refusesSession(answer.status)) return { outcome: "unanswered", answer };
    if (!answer.ok || !isRecord(answer.data)) return this.endSession();
    const body = answer.data;
    if (!nonEmptyString(body.accessToken) || !nonEmptyString(body.refreshToken)) return this.endSession();
    this.accessToken = body.accessToken;
    this.refreshToken = body.refreshToken;
    const tokens: RefreshedTokens = { accessToken: body.accessToken, refreshToken: body.refreshToken };
    if ("organization" in body) tokens.organization = body.organization as OrganizationSummary | null;
    try {
      this.handlers.onTokensRefreshed?.(tokens);
    } catch (error) {
      console.warn("[api] storing the refreshed session failed", error);
    }
    return RENEWED;
  }

  private endSession(): Renewal {
    this.forgetSession();
    try {
      this.handlers.onUnauthorized?.();
    } catch (error) {
      console.warn("[api] ending the session failed", error);
    }
    return REFUSED;
  }
}

/**
 * What a request that met a 401 answers when its session could not be renewed for want of an
 * answer: the renewal's failure (its problem and status), with `SESSION_KEPT_TEXT` as its error.
 * Nothing of the request was done (its 401 said so), so sending it again is safe.
 */
function sessionKept<T>(first: ApiResponse<T>, renewal: ApiResponse<unknown>): ApiResponse<T> {
  const kept = {
    ...first,
    ok: false,
    problem: renewal.problem ?? "NETWORK_ERROR",
    data: { error: SESSION_KEPT_TEXT },
    originalError: renewal.originalError,
  } as ApiResponse<T>;
  if (renewal.status === undefined) delete kept.status;
  else kept.status = renewal.status;
  return kept;
}

/**
 * An answer body taken as bytes: JSON when it reads as JSON, else its text (empty when there is
 * none), as the client gives any other answer.
 */
export function readJsonBytes(data: unknown): unknown {
  const text =
    data instanceof ArrayBuffer || ArrayBuffer.isView(data)
      ? new TextDecoder().decode(data as ArrayBuffer | ArrayBufferView)
      : data;
  if (typeof text !== "string" || text === "") return text;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/**
 * For answers of megabytes (every order of a month): the page receives the body as bytes and reads
 * them once, where a text answer is first built up as text, piece by piece, while it arrives.
 */
export const LARGE_ANSWER: RequestOptions = {
  responseType: "arraybuffer",
  transformResponse: [readJsonBytes],
};

/** The client of the page, on the configured back-end. */
export const api = new ApiClient({ baseURL: API_URL });

declare const builtByApiPath: unique symbol;

/**
 * A request path as the client takes it: only `apiPath` makes one, so no request can carry a value
 * placed in its path without escaping.
 */
export type ApiPath = string & { readonly [builtByApiPath]: true };

/**
 * A request path whose every placed value (an id, a code, a typed text) is escaped as one path
 * segment, so that a "/", "?" or "#" in it can never reach another route or start a query:
 * apiPath`/stores/${id}/menu`.
 */
export function apiPath(parts: TemplateStringsArray, ...values: readonly (string | number)[]): ApiPath {
  let path = parts[0] ?? "";
  for (let i = 0; i < values.length; i++)
    path += encodeURIComponent(String(values[i])) + (parts[i + 1] ?? "");
  return path as ApiPath;
}

export function setAuthHandlers(handlers: AuthHandlers): void {
  api.setAuthHandlers(handlers);
}

/** The page's client forgets its session at once (logout). */
export function forgetSession(): void {
  api.forgetSession();
}

/**
 * Throws the response's error text when it is not ok (an `ApiError`, with its status and problem);
 * otherwise returns its body.
 */
export function unwrap<T>(response: ApiResponse<T>): T {
  if (!response.ok)
    throw new ApiError(getApiErrorMessage(response), {
      status: response.status,
      problem: response.problem,
      request: requestKindOfAnswer(response),
    });
  return response.data as T;
}

/** Where a successful answer carries its value: `data`, `result`, the whole body, or nothing. */
export type Envelope = "data" | "result" | "body" | "none";

/**
 * The one way to call an endpoint: awaits the client call and returns what its envelope carries. A
 * failed answer throws an `Error` whose message is `getApiErrorMessage`'s text.
 */
export async function endpoint<T>(
  request: Promise<ApiResponse<unknown>>,
  envelope: Envelope = "data",
): Promise<T> {
  const body = unwrap(await request) as unknown;
  if (envelope === "none") return undefined as T;
  if (envelope === "body") return body as T;
  return (isRecord(body) ? body[envelope] : undefined) as T;
}
