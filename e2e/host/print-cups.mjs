// A private CUPS scheduler for the window tests, with raw queues whose device
// is a socket listener inside the test.
import { execFile, spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { chmod, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** The cupsd program, or null when CUPS is not installed. */
export function findCupsd() {
  for (const path of ["/usr/sbin/cupsd", "/usr/local/sbin/cupsd"]) if (existsSync(path)) return path;
  return null;
}

/**
 * Accepts the queue's device connections and keeps the bytes of each one.
 * @returns {Promise<{ port: number, jobs: Buffer[], nextJob: (ms?: number) => Promise<Buffer>, close: () => Promise<void> }>}
 */
export async function startListener() {
  const jobs = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      jobs.push(Buffer.concat(chunks));
      socket.end();
    });
    socket.on("error", () => {});
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    port,
    jobs,
    async nextJob(ms = 10_000) {
      const end = Date.now() + ms;
      while (jobs.length === 0) {
        if (Date.now() > end) throw new Error("no job reached the queue's device");
        await sleep(20);
      }
      return jobs.shift();
    },
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}

/**
 * Starts cupsd on a socket in a temporary folder; `socket` is what CUPS_SERVER takes.
 * @returns {Promise<{ socket: string, addRawQueue: (name: string, port: number) => Promise<void>,
 *   stopQueue: (name: string) => Promise<void>, stop: () => Promise<void> }>}
 */
export async function startCups() {
  const cupsd = findCupsd();
  if (!cupsd) throw new Error("cupsd is not installed");
  const root = await mkdtemp(join(tmpdir(), "brunora-cups-"));
  await chmod(root, 0o755); // the backends run as lp
  for (const sub of ["spool", "spool/tmp", "cache", "state", "log"])
    await mkdir(join(root, sub), { recursive: true });
  const socket = join(root, "cups.sock");
  await writeFile(
    join(root, "cups-files.conf"),
    [
      `ServerRoot ${root}`,
      `RequestRoot ${root}/spool`,
      `TempDir ${root}/spool/tmp`,
      `CacheDir ${root}/cache`,
      `StateDir ${root}/state`,
      `AccessLog ${root}/log/access_log`,
      `ErrorLog ${root}/log/error_log`,
      `PageLog ${root}/log/page_log`,
      `Printcap ${root}/printcap`,
      "FileDevice Yes",
      "User lp",
      "Group lp",
      "SystemGroup root",
      "",
    ].join("\n"),
  );
  await writeFile(
    join(root, "cupsd.conf"),
    [
      `Listen ${socket}`,
      "Browsing No",
      "BrowseLocalProtocols none",
      "DefaultAuthType None",
      "WebInterface No",
      "PreserveJobHistory Yes",
      "LogLevel warn",
      "<Location />",
      "  Order allow,deny",
      "  Allow all",
      "</Location>",
      "<Policy default>",
      "  <Limit All>",
      "    Order deny,allow",
      "    Allow all",
      "  </Limit>",
      "</Policy>",
      "",
    ].join("\n"),
  );
  const child = spawn(cupsd, ["-f", "-c", join(root, "cupsd.conf"), "-s", join(root, "cups-files.conf")], {
    stdio: "ignore",
  });
  let exited = false;
  child.on("exit", () => {
    exited = true;
  });
  const stop = async () => {
    if (!exited) {
      const gone = new Promise((ok) => child.once("exit", ok));
      child.kill("SIGTERM");
      await gone;
    }
    await rm(root, { recursive: true, force: true });
  };
  for (let i = 0; ; i++) {
    const status = await run("lpstat", ["-h", socket, "-r"]).catch(() => ({ stdout: "" }));
    if (status.stdout.includes("scheduler is running")) break;
    if (exited || i > 200) {
      await stop();
      throw new Error("the private cupsd did not start");
    }
    await sleep(25);
  }
  return {
    socket,
    async addRawQueue(name, port) {
      await run("lpadmin", ["-h", socket, "-p", name, "-E", "-v", `socket://127.0.0.1:${port}`]);
    },
    /** Stops the queue and makes it refuse new jobs, as an administrator does while fixing a printer. */
    async stopQueue(name) {
      await run("cupsdisable", ["-h", socket, name]);
      await run("cupsreject", ["-h", socket, name]);
    },
    stop,
  };
}
