// Starts the real local back-end for end-to-end tests: in memory, with test control, on the port the
// e2e build talks to. The binary is $TILL_BACKEND, else build/backend/till-backend.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { E2E_API_PORT } from "./browser.mjs";

const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));

export const TILL_BACKEND = resolve(
  repoRoot,
  process.env.TILL_BACKEND ?? join("build", "backend", "till-backend"),
);

/** The demo organisation and its accounts. */
export const DEMO = {
  organization: "creperie-du-port",
  admin: {
    email: "admin@creperie-du-port.test",
    password: "Admin#2026",
    pin: "4321",
    fullName: "Hery Admin",
  },
  staff: {
    email: "caisse@creperie-du-port.test",
    password: "Caisse#2026",
    pin: "1234",
    fullName: "Lova Caisse",
  },
  operator: { email: "operateur@plateforme.test", password: "Operateur#2026" },
};

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function waitForHealth(base, child, output, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) {
      throw new Error(`the back-end stopped with code ${child.exitCode}:\n${output.join("")}`);
    }
    try {
      const answer = await fetch(`${base}/api/health`);
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`the back-end did not answer /api/health within ${timeoutMs} ms:\n${output.join("")}`);
}

/**
 * Starts the back-end and waits until it answers.
 * @returns {Promise<{ base: string, apiUrl: string, reset: (seed?: "demo" | "bare" | "none") => Promise<void>,
 *   control: (method: string, path: string, body?: unknown) => Promise<any>, stop: () => Promise<void> }>}
 */
export async function startBackend({ port = E2E_API_PORT, binary = TILL_BACKEND, timeoutMs = 20_000 } = {}) {
  if (!existsSync(binary)) {
    throw new Error(`no back-end binary at ${binary}: build the till-backend target or set TILL_BACKEND`);
  }
  const args = ["--port", String(port), "--db", ":memory:", "--test-control", "--hash-strength", "min"];
  const child = spawn(binary, args, { stdio: ["ignore", "pipe", "pipe"] });
  const output = [];
  const keep = (chunk) => {
    output.push(chunk.toString());
    if (output.length > 200) output.shift();
  };
  child.stdout.on("data", keep);
  child.stderr.on("data", keep);
  const exited = new Promise((ok) => child.once("exit", ok));
  const base = `http://127.0.0.1:${port}`;

  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(timer);
  };

  try {
    await waitForHealth(base, child, output, timeoutMs);
  } catch (error) {
    await stop();
    throw error;
  }

  const control = async (method, path, body) => {
    const answer = await fetch(`${base}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    if (!answer.ok) throw new Error(`${method} ${path} answered ${answer.status}: ${text}`);
    return text ? JSON.parse(text) : null;
  };

  return {
    base,
    apiUrl: `${base}/api`,
    reset: async (seed = "demo") => {
      await control("POST", "/__test/reset", { seed });
    },
    control,
    stop,
  };
}
