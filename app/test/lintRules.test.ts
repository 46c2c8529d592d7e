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

describe("a control whose write or load runs stays shown and exposes busy", () => {
  const screen = (control: string) =>
    `import { ActivityIndicator, Pressable, Text } from "react-native";\nimport { Button } from "@/components/Button";\nexport function Fixture({ busy, run }: { busy: boolean; run: () => void }) {\n  return ${control};\n}\n`;
  const SPINNER_INSIDE = "exposes busy: `accessibilityState={{ busy }}`";
  const SPINNER_INSTEAD = "A spinner in place of a control";

  it.each([
    [
      "a spinner inside, busy not exposed",
      '<Pressable accessibilityRole="button" disabled={busy} onPress={run}>{busy ? <ActivityIndicator /> : <Text>Ouvrir</Text>}</Pressable>',
      SPINNER_INSIDE,
    ],
    [
      "a spinner inside, only disabled in its state",
      '<Pressable accessibilityRole="button" accessibilityState={{ disabled: busy }} onPress={run}>{busy ? <ActivityIndicator /> : <Text>Ouvrir</Text>}</Pressable>',
      SPINNER_INSIDE,
    ],
    [
      "a spinner drawn in the control's place",
      '(busy ? (<ActivityIndicator />) : (<Pressable accessibilityRole="button" onPress={run}><Text>Envoyer</Text></Pressable>))',
      SPINNER_INSTEAD,
    ],
    [
      "a spinner in a Button's place",
      '(busy ? <ActivityIndicator /> : <Button text="Enregistrer" onPress={run} />)',
      SPINNER_INSTEAD,
    ],
  ])("%s is refused", (_name, control, message) => {
    expect(lint("app/screens/fixture/FixtureScreen.tsx", screen(control))).toContain(message);
  });

  it.each([
    [
      "a spinner inside, busy exposed",
      '<Pressable accessibilityRole="button" accessibilityLabel="Ouvrir" accessibilityState={{ disabled: busy, busy }} onPress={run}>{busy ? <ActivityIndicator /> : <Text>Ouvrir</Text>}</Pressable>',
    ],
    ["a Button told busy", '<Button text="Enregistrer" busy={busy} onPress={run} />'],
    [
      "a screen's spinner while its content loads",
      "(busy ? <ActivityIndicator /> : <Text>Rien à afficher</Text>)",
    ],
  ])("%s is accepted", (_name, control) => {
    const said = lint("app/screens/fixture/FixtureScreen.tsx", screen(control));
    expect(said).not.toContain(SPINNER_INSIDE);
    expect(said).not.toContain(SPINNER_INSTEAD);
  });
});

describe("a screen's form keeps its draft in the session's store under its target", () => {
  const form = (draft: string) =>
    `import { useDraft, useOpeningDraft } from "@/utils/formDraft";\nexport function useFixture() {\n  return [useOpeningDraft, ${draft}];\n}\n`;
  const UNKEYED = "A form's draft is kept in the session's store under its target";

  it.each([
    [
      "a screen's draft without its key",
      "app/screens/fixture/FixtureScreen.tsx",
      'useDraft({ name: "", note: "" })',
      true,
    ],
    [
      "with a type, without its key",
      "app/components/Fixture.tsx",
      'useDraft<{ name: string }>({ name: "" })',
      true,
    ],
    [
      "a screen's draft under its key",
      "app/screens/fixture/FixtureScreen.tsx",
      'useDraft(["ingredient", "new"], { name: "", note: "" })',
      false,
    ],
    [
      "with a type, under its key",
      "app/screens/fixture/FixtureScreen.tsx",
      'useDraft<{ name: string }>(["order", 42, "note"], { name: "" })',
      false,
    ],
    [
      "a form that writes nothing",
      "app/screens/fixture/FixtureScreen.tsx",
      'useOpeningDraft({ code: "" })',
      false,
    ],
    [
      "outside screens and components (the sign-in's shared texts)",
      "app/utils/fixture.ts",
      'useDraft({ name: "" })',
      false,
    ],
  ])("%s, in %s (%s): refused %s", (_name, file, draft, refused) => {
    expect(lint(file, form(draft)).includes(UNKEYED)).toBe(refused);
  });
});

describe("a text typed in a form that writes is not a component's state", () => {
  /** A component holding `name` in its state, typed through `handler`, with `write` beside it. */
  const form = (handler: string, write: string) =>
    `import { useState } from "react";\nimport { FieldInput } from "@/components/FieldInput";\nimport { useAction } from "@/queries/core";\nexport function Fixture() {\n  const [name, setName] = useState("");\n  const [error, setError] = useState("");\n  ${write}\n  return <FieldInput value={name} onChangeText={${handler}} accessibilityLabel={error} />;\n}\n`;
  const WRITE = "const save = useAction(async () => name, null, {});";
  const TYPED = "A text typed in a form that writes is its draft";

  it.each([
    ["its setter handed to the field", "setName", "app/screens/fixture/FixtureScreen.tsx", true, WRITE],
    [
      "set by a handler that does more",
      '(text) => {\n    setError("");\n    setName(text);\n  }',
      "app/components/Fixture.tsx",
      true,
      WRITE,
    ],
    ["in a component that writes nothing", "setName", "app/screens/fixture/FixtureScreen.tsx", false, ""],
    [
      "handed to a parent's state",
      "(text) => props.onQuery(text)",
      "app/screens/fixture/FixtureScreen.tsx",
      false,
      WRITE,
    ],
    [
      "a state set from the text, not to it",
      '(text) => setError(text === "" ? "Nom requis" : "")',
      "app/screens/fixture/FixtureScreen.tsx",
      false,
      WRITE,
    ],
    ["outside screens and components", "setName", "app/utils/fixture.tsx", false, WRITE],
  ])("%s (%s, in %s): refused %s", (_name, handler, file, refused, write) => {
    expect(lint(file, form(handler, write)).includes(TYPED)).toBe(refused);
  });

  it("a form's text kept as its draft is taken", () => {
    const kept = `import { FieldInput } from "@/components/FieldInput";\nimport { useAction } from "@/queries/core";\nimport { useDraft } from "@/utils/formDraft";\nexport function Fixture() {\n  const draft = useDraft(["fixture", "new"], { name: "" });\n  const save = useAction(async () => draft.get().name, null, {});\n  return <FieldInput text={draft.text("name")} onChangeText={() => save} />;\n}\n`;
    expect(lint("app/screens/fixture/FixtureScreen.tsx", kept)).not.toContain(TYPED);
  });
});
