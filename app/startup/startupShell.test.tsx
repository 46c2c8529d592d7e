import { readFileSync } from "node:fs";
import path from "node:path";
import { JSDOM } from "jsdom";
import { afterEach, describe, expect, it } from "vitest";
import { pickInitialLanguage } from "@/i18n/i18n";
import { guestRouteOfPath } from "@/navigators/guestNavigation";
import { shellTemplates, usedRules, withStartupShell } from "../../scripts/startupShell";
import { startupShellLanguage } from "./shellChoice";

const LANGUAGES = ["en", "fr"];

describe("the language of the start-up drawing", () => {
  // The inline copy of the rule runs with nothing of the interface around it.
  const inline = new Function(`return (${startupShellLanguage.toString()})`)() as typeof startupShellLanguage;

  it.each([
    { languageTag: null, device: [], path: "/" },
    { languageTag: "fr", device: ["en-US"], path: "/" },
    { languageTag: "fr-CA", device: [], path: "/" },
    { languageTag: "de", device: ["fr-FR"], path: "/" },
    { languageTag: null, device: ["de-DE", "fr-FR", "en"], path: "/" },
    { languageTag: null, device: ["es"], path: "/menu" },
    { languageTag: null, device: ["fr"], path: "/register" },
    { languageTag: "fr", device: [], path: "/register/" },
  ])(
    "matches the interface's own start for $languageTag, $device at $path",
    ({ languageTag, device, path }) => {
      const expected = guestRouteOfPath(path) === "Login" ? pickInitialLanguage(languageTag, device) : null;
      const stored = { languageTag, refreshToken: null, authEmail: "" };
      expect(startupShellLanguage(stored, device, path, LANGUAGES)).toBe(expected);
      expect(inline(stored, device, path, LANGUAGES)).toBe(expected);
    },
  );

  it.each([
    { case: "a session is stored: the signed-in screens come first", refreshToken: "r1", authEmail: null },
    {
      case: "an e-mail is left typed: the form shows no required text",
      refreshToken: null,
      authEmail: "a@b.mg",
    },
  ])("draws nothing when $case", ({ refreshToken, authEmail }) => {
    expect(inline({ languageTag: "fr", refreshToken, authEmail }, ["fr"], "/", LANGUAGES)).toBeNull();
  });
});

describe("the drawing's templates and style sheet", () => {
  it("shares one template when only texts differ, with the texts of each language", () => {
    const shared = shellTemplates(LANGUAGES, {
      en: "<div><span>Password</span><span>Caisse</span><i>Tom &amp; Jerry</i></div>",
      fr: "<div><span>Mot de passe</span><span>Caisse</span><i>Tom &amp; Jerry</i></div>",
    });
    expect(shared).toEqual({
      templates: { shared: "<div><span>\uE0000</span><span>Caisse</span><i>Tom &amp; Jerry</i></div>" },
      texts: { en: ["Password"], fr: ["Mot de passe"] },
    });
    const apart = shellTemplates(LANGUAGES, {
      en: '<input placeholder="Name"/>',
      fr: '<input placeholder="Nom"/>',
    });
    expect(apart.templates).toEqual({ en: '<input placeholder="Name"/>', fr: '<input placeholder="Nom"/>' });
  });

  it("keeps the used class rules and everything that is not a class rule", () => {
    const css = [
      '[stylesheet-group="0"]{}',
      "body{margin:0px;}",
      "@supports (color:mark) {",
      "  :host, :root { --rnw-mark: mark; }",
      "}",
      ".r-flex-13awgt0{flex:1;}",
      ".r-unused-1abc{color:red;}",
      ".css-text-1kstuq4{border:0 solid black;}",
    ].join("\n");
    const kept = usedRules(css, ['<div class="r-flex-13awgt0 x"><b class="css-text-1kstuq4">a</b></div>']);
    expect(kept).toBe(css.replace(".r-unused-1abc{color:red;}\n", ""));
  });
});

describe("the entry document with the start-up drawing", { timeout: 30_000 }, () => {
  const template = readFileSync(path.join(process.cwd(), "index.html"), "utf8");

  afterEach(() => localStorage.clear());

  async function entryDocument(stored: Record<string, string>, languages: string[] = ["en-US"]) {
    const { renderStartupShell } = await import("./renderShell");
    const shell = await renderStartupShell();
    const html = withStartupShell(template.replace(/<script type="module"[^>]*><\/script>/, ""), shell);
    const dom = new JSDOM(html, {
      url: "http://localhost/",
      runScripts: "dangerously",
      beforeParse(window) {
        for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
        Object.defineProperty(window.navigator, "languages", { value: languages });
      },
    });
    return { shell, document: dom.window.document };
  }

  it("shows the sign-in of the page's language, inert and without the live screen's ids", async () => {
    const { document } = await entryDocument({ "ignite.languageTag": "fr" });
    const root = document.getElementById("root") as HTMLElement;
    expect(root.textContent).toContain("Mot de passe");
    expect(root.textContent).toContain("connexion");
    expect(root.textContent).not.toContain("\uE000");
    expect(root.firstElementChild?.hasAttribute("inert")).toBe(true);
    expect(root.querySelector("[data-testid], [id]")).toBeNull();
    expect(document.documentElement.lang).toBe("fr");

    const english = await entryDocument({}, ["de-DE", "en-GB"]);
    expect(english.document.getElementById("root")?.textContent).toContain("Password");
  });

  it("shows the stored organisation code in its field", async () => {
    const { document } = await entryDocument({ "AuthProvider.organizationCode": "brunora-analakely" });
    const fields = [...document.querySelectorAll<HTMLInputElement>("#root input")];
    expect(fields.map((field) => field.value)).toEqual(["brunora-analakely", "", ""]);
    expect(document.querySelector("[data-stored]")).toBeNull();
  });

  it("leaves the root empty when a session is stored", async () => {
    const { document } = await entryDocument({ "AuthProvider.refreshToken": "r1" });
    expect(document.getElementById("root")?.childNodes.length).toBe(0);
  });
});
