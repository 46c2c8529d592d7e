// The benchmarks' small X programs (C, in bench/), built into the build folder when missing or
// older than their source.
import { spawnSync } from "node:child_process";
import { statSync } from "node:fs";
import path from "node:path";
import { buildDir, repoRoot } from "../e2e/host/support.mjs";

export function buildCHelper(name, libraries) {
  const source = path.join(repoRoot, `bench/${name}.c`);
  const binary = path.join(buildDir, `bench/${name}`);
  let fresh = false;
  try {
    fresh = statSync(binary).mtimeMs >= statSync(source).mtimeMs;
  } catch {}
  if (!fresh) {
    spawnSync("mkdir", ["-p", path.dirname(binary)]);
    const cc = spawnSync("cc", ["-O2", "-o", binary, source, ...libraries], { encoding: "utf8" });
    if (cc.status !== 0) throw new Error(`cannot build ${name}:\n${cc.stderr}`);
  }
  return binary;
}
