import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import type { Plugin } from "vite";

/** Where a name that an index module exports is defined: the module and its name there. */
export interface ExportTarget {
  file: string;
  name: string;
}

function resolveFrom(fromFile: string, specifier: string): string | undefined {
  if (specifier.startsWith(".")) return resolve(dirname(fromFile), specifier);
  try {
    return createRequire(fromFile).resolve(specifier);
  } catch {
    return undefined;
  }
}

function splitBinding(item: string): [string, string] {
  const [name, alias = name] = item.trim().split(/\s+as\s+/);
  return [name, alias];
}

/**
 * The names an index module passes on from other modules, followed through `export *` into the
 * indexes it takes them from. Three forms are read: `import L from "./m"` with `export { L as N }`,
 * `export { A as N } from "./m"`, and `export * from "pkg"`. Other exports are not listed.
 */
export function readIndexExports(indexFile: string, seen = new Set<string>()): Map<string, ExportTarget> {
  const targets = new Map<string, ExportTarget>();
  if (seen.has(indexFile)) return targets;
  seen.add(indexFile);
  let source: string;
  try {
    source = readFileSync(indexFile, "utf8");
  } catch {
    return targets; // a path without its extension: left to the bundler
  }
  const defaults = new Map<string, string>();
  for (const m of source.matchAll(/^import\s+([A-Za-z_$][\w$]*)\s+from\s+["']([^"']+)["'];?/gm)) {
    const file = resolveFrom(indexFile, m[2]);
    if (file) defaults.set(m[1], file);
  }
  for (const m of source.matchAll(/^export\s*\{([^}]*)\}\s*(?:from\s*["']([^"']+)["'])?;?/gm)) {
    const from = m[2] === undefined ? undefined : resolveFrom(indexFile, m[2]);
    for (const item of m[1].split(",")) {
      if (item.trim() === "") continue;
      const [name, alias] = splitBinding(item);
      if (m[2] === undefined) {
        const file = defaults.get(name);
        if (file) targets.set(alias, { file, name: "default" });
      } else if (from) targets.set(alias, { file: from, name });
    }
  }
  for (const m of source.matchAll(/^export\s*\*\s*from\s*["']([^"']+)["'];?/gm)) {
    const from = resolveFrom(indexFile, m[1]);
    if (!from) continue;
    for (const [name, target] of readIndexExports(from, seen))
      if (name !== "default" && !targets.has(name)) targets.set(name, target);
  }
  return targets;
}

const NAMED_IMPORT = /import\s*\{([^}]*)\}\s*from\s*(["'])([^"']+)\2;?/g;

/**
 * Rewrites `import { A, B as C } from "index"` into imports of each name's own module, for the
 * indexes given. The bundler places a module in a chunk by what imports it, and an index imports
 * everything it exports: through it, every component a lazily opened screen uses would count as
 * imported by the first script and be kept there. A statement naming anything the index does not
 * map (or a type) is left as it is, and so are namespace imports.
 */
export function rewriteIndexImports(
  code: string,
  indexes: ReadonlyMap<string, Map<string, ExportTarget>>,
): string {
  return code.replace(NAMED_IMPORT, (whole: string, names: string, _quote: string, specifier: string) => {
    const targets = indexes.get(specifier);
    if (!targets) return whole;
    const bindings = names
      .split(",")
      .filter((item) => item.trim() !== "")
      .map(splitBinding);
    if (bindings.length === 0 || bindings.some(([name]) => name.startsWith("type ") || !targets.has(name)))
      return whole;
    return bindings
      .map(([name, local]) => {
        const target = targets.get(name) as ExportTarget;
        const from = JSON.stringify(target.file);
        return target.name === "default"
          ? `import ${local} from ${from};`
          : `import { ${target.name} as ${local} } from ${from};`;
      })
      .join("");
  });
}

/**
 * The build step applying `rewriteIndexImports` to every script, the libraries' included, for the
 * given specifiers (each read as the module it resolves to from `root`, or as the given file).
 */
export function indexImports(root: string, specifiers: Record<string, string>): Plugin {
  const indexes = new Map<string, Map<string, ExportTarget>>();
  const indexFiles = new Set<string>();
  const require = createRequire(resolve(root, "package.json"));
  for (const [specifier, module] of Object.entries(specifiers)) {
    const file = require.resolve(module);
    indexFiles.add(file);
    indexes.set(specifier, readIndexExports(file));
  }
  return {
    name: "brunora-index-imports",
    apply: "build",
    enforce: "post",
    transform(code, id) {
      const path = id.split("?")[0];
      if (!/\.[cm]?[jt]sx?$/.test(path) || indexFiles.has(path)) return null;
      const rewritten = rewriteIndexImports(code, indexes);
      return rewritten === code ? null : { code: rewritten, map: null };
    },
  };
}
