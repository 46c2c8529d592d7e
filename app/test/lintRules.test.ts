import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const root = join(__dirname, "..", "..");
const biome = join(root, "node_modules", ".bin", "biome");

/**
 * The repository's own lint configuration, run over fixture files laid out as the interface is, in
 * a folder of their own (the repository's files are never touched).
 */
let folder = "";

function lint(file: string, source: string): string {
  const path = join(folder, file);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, source);
  try {
    return execFileSync(biome, ["lint", "--max-diagnostics=50", file], {
      cwd: folder,
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
    });
  } catch (failed) {
    const { stdout, stderr } = failed as { stdout: string; stderr: string };
    return `${stdout}${stderr}`;
  } finally {
    rmSync(path);
  }
}

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "lint-rules-"));
  cpSync(join(root, "biome.json"), join(folder, "biome.json"));
  cpSync(join(root, "lint"), join(folder, "lint"), { recursive: true });
});

afterAll(() => {
  rmSync(folder, { recursive: true, force: true });
});

const REFUSED = "lint/style/noRestrictedImports";

describe("screens and components reach the back-end only through the session's store", () => {
  it.each([
    [
      "a screen",
      "app/screens/fixture/FixtureScreen.tsx",
      'import { listOrders } from "@/services/api/orderService";',
    ],
    [
      "a screen, the whole folder",
      "app/screens/fixture/FixtureScreen.tsx",
      'import { api } from "@/services/api";',
    ],
    [
      "a screen, by a relative path",
      "app/screens/fixture/FixtureScreen.tsx",
      'import { api } from "../../services/api/api";',
    ],
    [
      "a component",
      "app/components/FixtureBox.tsx",
      'import { errorText } from "../services/api/apiErrors";',
    ],
    [
      "a type only",
      "app/components/FixtureBox.tsx",
      'import type { IntentOutcome } from "@/services/api/intentService";',
    ],
  ])("%s importing a service is refused", (_name, file, line) => {
    expect(lint(file, `${line}\nexport const used = [];\n`)).toContain(REFUSED);
  });

  it.each([
    ["a domain file", "app/queries/fixture.ts", 'import { listOrders } from "@/services/api/orderService";'],
    [
      "a screen's test (its stubs)",
      "app/screens/fixture/Fixture.test.tsx",
      'import { api } from "@/services/api/api";',
    ],
    [
      "a screen reading the store",
      "app/screens/fixture/FixtureScreen.tsx",
      'import { useServerLoad } from "@/queries/core";',
    ],
  ])("%s may import what it does", (_name, file, line) => {
    expect(lint(file, `${line}\nexport const used = [];\n`)).not.toContain(REFUSED);
  });
});
