import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { indexImports } from "./scripts/barrelImports.ts";
import { startupShell } from "./scripts/startupShell.ts";

const extensions = [
  ".web.tsx",
  ".web.ts",
  ".web.jsx",
  ".web.js",
  ".web.mjs",
  ".tsx",
  ".ts",
  ".jsx",
  ".js",
  ".mjs",
  ".json",
];
/**
 * Lets the entry document fetch the text fonts while the first script is still loading, so that
 * they are there when the interface first draws (which never waits for them).
 */
function preloadFonts(): Plugin {
  return {
    name: "brunora-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const fonts = Object.keys(context.bundle ?? {}).filter((name) => name.endsWith(".woff2"));
        return fonts.sort().map((name) => ({
          tag: "link",
          attrs: { rel: "preload", href: `/${name}`, as: "font", type: "font/woff2", crossorigin: "" },
          injectTo: "head" as const,
        }));
      },
    },
  };
}

/**
 * apisauce asks for axios with `require`, which gives axios's prebuilt browser bundle: every adapter
 * and helper in one piece. The build takes axios's own ES modules instead (its browser field already
 * swaps the Node adapter and platform for empty or browser ones) and leaves the fetch adapter out
 * the same way: in a page axios sends with XMLHttpRequest, the first adapter of its defaults, so the
 * fetch one is never picked. The table of status names that axios hangs on its default export
 * (`axios.HttpStatusCode`) is left out too: neither apisauce nor the interface reads it.
 */
function axiosModules(root: string): Plugin {
  const axios = `${root}node_modules/axios/`;
  return {
    name: "brunora-axios-modules",
    apply: "build",
    enforce: "pre",
    resolveId(source, importer) {
      if (source === "axios") return `${axios}index.js`;
      if (
        source === "./fetch.js" &&
        importer?.replaceAll("\\", "/").endsWith("/axios/lib/adapters/adapters.js")
      )
        return `${axios}lib/helpers/null.js`;
      if (
        source === "./helpers/HttpStatusCode.js" &&
        importer?.replaceAll("\\", "/").endsWith("/axios/lib/axios.js")
      )
        return `${axios}lib/helpers/null.js`;
      return null;
    },
  };
}

/**
 * The bottom tabs take react-native-screens with a `require` inside a `try` (it is optional for
 * them). A module asked for with `require` is bundled wrapped, to run when first asked for, and so
 * is everything it imports: a good part of react-native-web, the first script's included. The
 * package is installed, so the `require` always succeeds: the build turns it into a plain import.
 */
function screensImport(): Plugin {
  const file = "/@react-navigation/bottom-tabs/lib/module/views/ScreenFallback.js";
  const call = "Screens = require('react-native-screens');";
  return {
    name: "brunora-screens-import",
    apply: "build",
    transform(code, id) {
      if (!id.replaceAll("\\", "/").endsWith(file)) return null;
      if (!code.includes(call)) this.error(`${file} no longer holds ${call}`);
      return {
        code: `import * as screensModule from "react-native-screens";\n${code.replace(call, "Screens = screensModule;")}`,
        map: null,
      };
    },
  };
}

/**
 * apisauce ships as one CommonJS file that asks for axios with `require`. Bundled as such, it and
 * the whole of axios are wrapped to run when first asked for, which keeps the minifier from
 * dropping what nothing uses. Its code is kept as it is; only the way it takes axios and hands out
 * its names becomes an ES module's. Any change to that file's shape stops the build here.
 */
function apisauceModule(): Plugin {
  const file = "/node_modules/apisauce/dist/apisauce.js";
  const marker = 'Object.defineProperty(exports,"__esModule",{value:!0});';
  const take = 'var axios=_interopDefault(require("axios")),';
  const exportsList = /exports\.(\w+)=(\w+)[,;]/g;
  return {
    name: "brunora-apisauce-module",
    apply: "build",
    enforce: "pre",
    transform(code, id) {
      if (!id.replaceAll("\\", "/").endsWith(file)) return null;
      const start = code.lastIndexOf("exports.DEFAULT_HEADERS=");
      const names = start < 0 ? [] : [...code.slice(start).matchAll(exportsList)];
      const rest = code.replace(take, "");
      if (!code.includes(marker) || !code.includes(take) || names.length === 0 || rest.includes("require("))
        this.error(`${file} no longer has the shape this build expects`);
      const body = code
        .slice(0, start)
        .replace(marker, "")
        .replace(take, "var axios=_interopDefault(axiosModule),");
      const list = names.map(([, name, local]) => (name === local ? name : `${local} as ${name}`)).join(", ");
      return { code: `import axiosModule from "axios";\n${body};\nexport { ${list} };\n`, map: null };
    },
  };
}

/**
 * react-native-web's `Animated` object carries animated forms of its list and scroll views, which
 * pull in the section list. Neither the interface nor the navigation libraries use those three
 * (they animate views, texts and images only): the build leaves them out of the object.
 */
function animatedWithoutLists(root: string): Plugin {
  const unused = new Set([
    "./components/AnimatedFlatList.js",
    "./components/AnimatedScrollView.js",
    "./components/AnimatedSectionList.js",
  ]);
  return {
    name: "brunora-animated-without-lists",
    apply: "build",
    enforce: "pre",
    resolveId(source, importer) {
      if (
        unused.has(source) &&
        importer
          ?.replaceAll("\\", "/")
          .endsWith("/react-native-web/dist/vendor/react-native/Animated/Animated.js")
      )
        return `${root}scripts/left-out.js`;
      return null;
    },
  };
}

/**
 * react-native-web's pressables take their settings in a passive effect: a button drawn enabled
 * may go on ignoring presses for as long as a busy machine delays that effect. They are given the
 * interface's own hook, which takes them in the commit that draws them.
 */
function pressEventsOnCommit(root: string): Plugin {
  return {
    name: "brunora-press-events-on-commit",
    enforce: "pre",
    resolveId(source, importer) {
      if (
        source === "../../modules/usePressEvents/index.js" &&
        importer?.replaceAll("\\", "/").includes("/react-native-web/dist/exports/")
      )
        return `${root}app/utils/pressEvents.ts`;
      return null;
    },
  };
}

/**
 * The navigation libraries shade their colours with the `color` package (with color-convert,
 * color-string and color-name, about 22 KB). The build gives them the interface's own helper,
 * which gives the package's results for the calls they make (its tests hold it to the package).
 */
function navigationColor(root: string): Plugin {
  return {
    name: "brunora-navigation-color",
    apply: "build",
    enforce: "pre",
    resolveId(source, importer) {
      if (source === "color" && importer?.replaceAll("\\", "/").includes("/node_modules/@react-navigation/"))
        return `${root}app/utils/navigationColor.ts`;
      return null;
    },
  };
}

const root = fileURLToPath(new URL(".", import.meta.url));
const isTest = process.env.VITEST === "true";
const dev = process.env.NODE_ENV !== "production";

export default defineConfig({
  plugins: [
    react(),
    preloadFonts(),
    startupShell(root),
    axiosModules(root),
    screensImport(),
    apisauceModule(),
    animatedWithoutLists(root),
    navigationColor(root),
    pressEventsOnCommit(root),
    indexImports(root, {
      "react-native": "react-native-web",
      "react-native-web": "react-native-web",
      "@react-navigation/native": "@react-navigation/native",
      "@react-navigation/core": "@react-navigation/core",
      "@react-navigation/routers": "@react-navigation/routers",
      "@react-navigation/elements": "@react-navigation/elements",
      "@react-navigation/native-stack": "@react-navigation/native-stack",
      "@react-navigation/bottom-tabs": "@react-navigation/bottom-tabs",
    }),
  ],
  publicDir: "app/public",
  resolve: {
    extensions,
    alias: [
      { find: /^react-native$/, replacement: "react-native-web" },
      { find: /^@\//, replacement: `${fileURLToPath(new URL("./app/", import.meta.url))}` },
    ],
    ...(isTest ? { mainFields: ["browser", "module", "jsnext:main", "jsnext"] } : {}),
  },
  define: {
    global: "globalThis",
    __DEV__: JSON.stringify(dev),
  },
  optimizeDeps: {
    rolldownOptions: { resolve: { extensions } },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 2000,
    // Both web views preload module scripts themselves (WebKitGTK 2.42 and later, Chromium).
    modulePreload: { polyfill: false },
    // Every script, font and image carries a content hash in its name: the packed-document
    // server marks those as never changing. The screens a tab or tile opens are such chunks.
    assetsDir: "assets",
    rolldownOptions: {
      onLog(level, log, handler) {
        // The fetch adapter left out above reads as undefined where axios lists its adapters.
        if (log.code === "IMPORT_IS_UNDEFINED" && log.id?.includes("axios")) return;
        handler(level, log);
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["app/**/*.test.{ts,tsx}"],
    setupFiles: ["app/test/setup.ts"],
    server: { deps: { inline: [/react-native/, /@react-navigation/] } },
    css: false,
    // Tickets and reports print local times: every run uses the shops' own time zone.
    env: { TZ: "Indian/Antananarivo" },
    // Above the waits of app/test/setup.ts, so that a test slowed by a busy machine ends on its own wait.
    testTimeout: 40000,
  },
});
