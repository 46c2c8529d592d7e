import { accessSync, constants, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const root = join(__dirname, "..", "..");
const scripts: Record<string, string> = JSON.parse(readFileSync(join(root, "package.json"), "utf8")).scripts;

/** The files a script runs: every word that names a script or module of this repository. */
function filesOf(command: string): string[] {
  return command.split(/\s+/).filter((word) => /^[\w./-]+\.(sh|mjs|js|ts)$/.test(word) && word.includes("/"));
}

describe("npm scripts", () => {
  it.each(Object.entries(scripts))("%s runs files that exist", (_name, command) => {
    for (const file of filesOf(command)) {
      const path = join(root, file);
      expect(() => accessSync(path, constants.R_OK), file).not.toThrow();
      if (file.endsWith(".sh") && command.trim().startsWith(file)) {
        expect(() => accessSync(path, constants.X_OK), `${file} is executable`).not.toThrow();
      }
    }
  });

  it("runs the browser suites with test:e2e", () => {
    expect(filesOf(scripts["test:e2e"])).toContain("scripts/e2e.sh");
  });
});
