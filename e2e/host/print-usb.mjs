// A fake USB receipt printer for the window tests: umockdev serves it in a process of its own, and
// a host started with usbPrinterEnv(printer) sees it through its real libusb layer.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { buildDir } from "./support.mjs";

export const fakePrinter = path.join(buildDir, "src/fake-usb-printer");

/** What the host's environment needs to see the fake printer. */
export const usbPrinterEnv = (printer) => ({
  LD_PRELOAD: "libumockdev-preload.so.0",
  UMOCKDEV_DIR: printer.dir,
});

/** Starts the fake printer; answers { dir, transfers(), stop() }. */
export async function startFakePrinter() {
  const child = spawn(fakePrinter, ["0416", "5011"], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(JSON.parse(line)));
  const next = () => new Promise((ok) => waiting.push(ok));
  const ready = await Promise.race([
    next(),
    new Promise((_, fail) => child.once("exit", () => fail(new Error("the fake USB printer stopped")))),
  ]);
  return {
    dir: ready.dir,
    async transfers() {
      const answer = next();
      child.stdin.write("transfers\n");
      return (await answer).transfers;
    },
    async stop() {
      child.stdin.end();
      await new Promise((ok) => (child.exitCode === null ? child.once("exit", ok) : ok()));
    },
  };
}
