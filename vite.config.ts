import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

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
const isTest = process.env.VITEST === "true";
const dev = process.env.NODE_ENV !== "production";

export default defineConfig({
  plugins: [react()],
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
  },
  test: {
    environment: "jsdom",
    include: ["app/**/*.test.{ts,tsx}"],
    setupFiles: ["app/test/setup.ts"],
    server: { deps: { inline: [/react-native/, /@react-navigation/] } },
    css: false,
    // Tickets and reports print local times: every run uses the shops' own time zone.
    env: { TZ: "Indian/Antananarivo" },
    testTimeout: 20000,
  },
});
