import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

/**
 * The module of every name that react-native-web's index exports, read from that index:
 * `{ View: ".../dist/exports/View/index.js", ... }`.
 */
export function readExportModules(indexFile: string): Map<string, string> {
  const source = readFileSync(indexFile, "utf8");
  const locals = new Map<string, string>();
  for (const match of source.matchAll(/^import\s+([A-Za-z_$][\w$]*)\s+from\s+"(\.\/[^"]+)";/gm))
    locals.set(match[1], join(dirname(indexFile), match[2]));
  const modules = new Map<string, string>();
  for (const list of source.matchAll(/^export\s*\{([^}]*)\};?/gm)) {
    for (const item of list[1].split(",")) {
      const [local, exported = local] = item.trim().split(/\s+as\s+/);
      const file = locals.get(local);
      if (local && file) modules.set(exported, file);
    }
  }
  return modules;
}

const NAMED_IMPORT = /import\s*\{([^}]*)\}\s*from\s*(["'])react-native(?:-web)?\2;?/g;

/**
 * Rewrites `import { View, Text as T } from "react-native"` into one import of each name's own
 * module. The bundler places modules in chunks by what imports them, and the index imports every
 * component: through it, the list, animation and image code that only lazily opened screens use
 * would be counted as imported by the first script and kept there. Imports of a name the index
 * does not map, namespace imports and type-only imports are left as they are.
 */
export function rewriteReactNativeImports(code: string, modules: ReadonlyMap<string, string>): string {
  if (!code.includes("react-native")) return code;
  return code.replace(NAMED_IMPORT, (whole: string, names: string) => {
    const bindings = names
      .split(",")
      .map((item) => item.trim())
      .filter((item) => item !== "")
      .map((item) => {
        const [imported, local = imported] = item.split(/\s+as\s+/);
        return { imported, local };
      });
    if (
      bindings.length === 0 ||
      bindings.some((b) => b.imported.startsWith("type ") || !modules.has(b.imported))
    )
      return whole;
    return bindings.map((b) => `import ${b.local} from ${JSON.stringify(modules.get(b.imported))};`).join("");
  });
}

/** The build step applying `rewriteReactNativeImports` to every script, the libraries' included. */
export function reactNativeDeepImports(): Plugin {
  const index = createRequire(import.meta.url).resolve("react-native-web");
  const modules = readExportModules(index);
  return {
    name: "brunora-react-native-deep-imports",
    apply: "build",
    enforce: "post",
    transform(code, id) {
      if (!/\.[cm]?[jt]sx?$/.test(id.split("?")[0]) || id.startsWith(dirname(index))) return null;
      const rewritten = rewriteReactNativeImports(code, modules);
      return rewritten === code ? null : { code: rewritten, map: null };
    },
  };
}
