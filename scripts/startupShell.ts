import { createServer, type Plugin } from "vite";

/** What the interface's shell renderer gives the build (see `app/startup/renderShell.tsx`). */
export interface RenderedShell {
  languages: string[];
  markup: Record<string, string>;
  css: string;
  /** The weight of each text face, by family name. */
  weights: Record<string, number>;
  storageKeys: { languageTag: string; refreshToken: string; authEmail: string };
  /** The storage key of each field (by test id) that shows a stored text. */
  storedFields: Record<string, string>;
  /** The source of the function that picks the language, or null for no drawing. */
  chooseLanguage: string;
}

/** Marks, in the shared drawing, a text that each language gives its own way. */
const TEXT_MARK = "\uE000";

/**
 * The drawing made inert for the short time it is shown: a press or a key on it would be lost
 * when the live screen replaces it, so it takes none, and test ids, element ids and label links
 * (`for`, and a field's `aria-labelledby`, which names it by its label's element) stay the live
 * screen's alone. A field that shows a stored text is marked with its storage key
 * instead, for the chooser to fill in.
 */
export function inertMarkup(markup: string, storedFields: Record<string, string> = {}): string {
  return markup.replace(/ (data-testid|id|for|aria-labelledby|autofocus)="([^"]*)"/g, (_, name: string, value: string) =>
    name === "data-testid" && storedFields[value] ? ` data-stored="${storedFields[value]}"` : "",
  );
}

function unescapeText(text: string): string {
  return text.replace(/&(lt|gt|quot|#x27|#39|amp);/g, (_, name: string) =>
    name === "lt" ? "<" : name === "gt" ? ">" : name === "quot" ? '"' : name === "amp" ? "&" : "'",
  );
}

export interface ShellTemplates {
  /** Template id to markup. */
  templates: Record<string, string>;
  /** Per language, the texts that replace the marks of the shared drawing, in order. */
  texts: Record<string, string[]>;
}

/**
 * The drawings of every language as one shared template when they differ in texts only (a mark
 * holds each text that differs, filled in by language), else one template per language.
 */
export function shellTemplates(languages: string[], markup: Record<string, string>): ShellTemplates {
  const tokens = languages.map((language) => markup[language].split(/(<[^>]*>)/));
  const [first] = tokens;
  const sameTags = tokens.every(
    (list) => list.length === first.length && list.every((token, i) => i % 2 === 0 || token === first[i]),
  );
  if (!sameTags) {
    return {
      templates: Object.fromEntries(languages.map((language) => [language, markup[language]])),
      texts: {},
    };
  }
  const texts: Record<string, string[]> = Object.fromEntries(languages.map((language) => [language, []]));
  const shared = first.map((token, i) => {
    if (i % 2 === 1 || tokens.every((list) => list[i] === token)) return token;
    for (const [l, language] of languages.entries()) texts[language].push(unescapeText(tokens[l][i]));
    return `${TEXT_MARK}${texts[languages[0]].length - 1}`;
  });
  return { templates: { shared: shared.join("") }, texts };
}

/**
 * The toolkit's style sheet cut to what the drawing uses: the class rules of the classes it
 * carries, and everything else (the page's resets, the sheet's group markers). The first script
 * adds the rest into the same sheet.
 */
export function usedRules(css: string, markup: string[]): string {
  const used = new Set<string>();
  for (const text of markup)
    for (const [, list] of text.matchAll(/ class="([^"]*)"/g))
      for (const name of list.split(" ")) used.add(name);
  return css
    .split("\n")
    .filter((line) => {
      // Only whole one-line class rules are left out; anything else (at-rules over several
      // lines among them) is kept as it is.
      if (!/^\.[^{}]*\{[^{}]*\}$/.test(line)) return true;
      const names = [...line.slice(0, line.indexOf("{")).matchAll(/\.([\w-]+)/g)].map((match) => match[1]);
      return names.some((name) => used.has(name));
    })
    .join("\n");
}

/**
 * The inline script that puts the drawing of the page's language in the still empty root, or
 * nothing when the first screen will not be that sign-in. It never stops the page: any failure
 * leaves the root empty for the first script to fill.
 */
export function chooserScript(shell: RenderedShell, texts: Record<string, string[]>): string {
  return `(function(){try{
var s=window.localStorage,k=${JSON.stringify(shell.storageKeys)},x=${JSON.stringify(texts)};
var l=(${shell.chooseLanguage})({languageTag:s.getItem(k.languageTag),refreshToken:s.getItem(k.refreshToken),authEmail:s.getItem(k.authEmail)},navigator.languages||[navigator.language],location.pathname,${JSON.stringify(shell.languages)});
var t=l&&(document.getElementById("startup-shell-"+l)||document.getElementById("startup-shell-shared")),r=document.getElementById("root");
if(!t||!r||r.firstChild)return;
var c=t.content.cloneNode(true),w=document.createTreeWalker(c,NodeFilter.SHOW_TEXT),n,m;
while((n=w.nextNode()))if((m=/^\\uE000(\\d+)$/.exec(n.nodeValue))&&x[l])n.nodeValue=x[l][+m[1]];
c.querySelectorAll("[data-stored]").forEach(function(f){var v=s.getItem(f.getAttribute("data-stored"));f.removeAttribute("data-stored");if(v){f.value=v;f.setAttribute("value",v);}});
if(c.firstElementChild)c.firstElementChild.setAttribute("inert","");
r.appendChild(c);document.documentElement.lang=l;
}catch(e){}})();`;
}

/**
 * The entry document with the drawing, its style sheet and the chooser. The text faces are not
 * declared here: text whose face is still loading does not count as content for the web view,
 * which holds the first paint back until it has some. The drawing shows in the page's sans-serif
 * face, at the weight of the face each text names, and the first script's faces swap in when they
 * are there.
 */
export function withStartupShell(html: string, shell: RenderedShell): string {
  const markup = Object.fromEntries(
    shell.languages.map((language) => [language, inertMarkup(shell.markup[language], shell.storedFields)]),
  );
  const { templates, texts } = shellTemplates(shell.languages, markup);
  const rootTag = '<div id="root"></div>';
  if (!html.includes(rootTag)) throw new Error(`the entry document has no ${rootTag}`);
  const weights = Object.entries(shell.weights).map(
    ([family, weight]) =>
      `#root>[inert] [style*="font-family:${family}"]{font-family:sans-serif!important;font-weight:${weight}}`,
  );
  const css = usedRules(shell.css, Object.values(markup));
  const tags = Object.entries(templates)
    .map(([id, content]) => `<template id="startup-shell-${id}">${content}</template>`)
    .join("");
  return html
    .replace(
      "</head>",
      `<style id="react-native-stylesheet">${css}</style><style>${weights.join("")}</style></head>`,
    )
    .replace(rootTag, `${rootTag}${tags}<script>${chooserScript(shell, texts)}</script>`);
}

/**
 * Draws the sign-in at build time into the entry document, so that the window shows it as soon as
 * the document is parsed, while the first script loads and runs; the first commit of the root
 * replaces it by the live screen, drawn the same.
 */
export function startupShell(root: string, entry = "/app/startup/renderShell.tsx"): Plugin {
  let mode = "production";
  return {
    name: "brunora-startup-shell",
    apply: "build",
    configResolved(config) {
      mode = config.mode;
    },
    transformIndexHtml: {
      order: "post",
      async handler(html) {
        // The interface's own modules rendered in Node, with the same configuration and mode.
        const server = await createServer({
          root,
          mode,
          configFile: `${root}vite.config.ts`,
          logLevel: "error",
          appType: "custom",
          server: { middlewareMode: true, hmr: false, ws: false },
          ssr: { noExternal: ["react-native-web", "react-native-safe-area-context", /^@react-navigation\//] },
        });
        try {
          const module = await server.ssrLoadModule(entry);
          const shell = (await module.renderStartupShell()) as RenderedShell;
          return withStartupShell(html, shell);
        } finally {
          await server.close();
        }
      },
    },
  };
}
