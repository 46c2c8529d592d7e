import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clear,
  KeyValueStore,
  load,
  loadString,
  remove,
  save,
  saveString,
  storage,
  useStorageString,
} from ".";
import { memoryBackend } from "./store";

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("storage wrapper", () => {
  it.each([
    { stored: "abc", load: "abc", loadString: "abc" },
    { stored: '{"a":1}', load: { a: 1 }, loadString: '{"a":1}' },
    { stored: "true", load: true, loadString: "true" },
    { stored: "12", load: 12, loadString: "12" },
    { stored: "", load: "", loadString: "" },
    { stored: undefined, load: null, loadString: null },
  ])("reads $stored as $load / $loadString", ({ stored, load: parsed, loadString: raw }) => {
    if (stored !== undefined) localStorage.setItem("k", stored);
    expect(load("k")).toEqual(parsed);
    expect(loadString("k")).toBe(raw);
  });

  it.each([
    { value: { a: 1, b: [2] }, text: '{"a":1,"b":[2]}' },
    { value: false, text: "false" },
    { value: "fr", text: '"fr"' },
    { value: null, text: "null" },
  ])("save stores the JSON text of $value", ({ value, text }) => {
    expect(save("k", value)).toBe(true);
    expect(localStorage.getItem("k")).toBe(text);
    expect(load("k")).toEqual(value);
  });

  it("save refuses what cannot become JSON and keeps the old value", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    saveString("k", "old");
    for (const value of [undefined, cyclic, 10n, () => 1]) expect(save("k", value)).toBe(false);
    expect(loadString("k")).toBe("old");
  });

  it("reports a failed write and keeps the previous value", () => {
    saveString("k", "old");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(saveString("k", "new")).toBe(false);
    expect(save("k", { a: 1 })).toBe(false);
    expect(loadString("k")).toBe("old");
  });

  it("refuses keys with a backslash", () => {
    expect(saveString("a\\b", "x")).toBe(false);
    expect(loadString("a\\b")).toBeNull();
    expect(localStorage.length).toBe(0);
  });

  it("remove and clear delete keys and never throw", () => {
    saveString("a", "1");
    saveString("b", "2");
    remove("a");
    expect(loadString("a")).toBeNull();
    clear();
    expect(loadString("b")).toBeNull();
    vi.spyOn(Storage.prototype, "removeItem").mockImplementation(() => {
      throw new Error("broken");
    });
    vi.spyOn(Storage.prototype, "clear").mockImplementation(() => {
      throw new Error("broken");
    });
    expect(() => remove("b")).not.toThrow();
    expect(() => clear()).not.toThrow();
  });

  it("reads of a throwing storage are absent values", () => {
    saveString("k", "v");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("broken");
    });
    expect(loadString("k")).toBeNull();
    expect(load("k")).toBeNull();
  });
});

describe("without local storage", () => {
  it("falls back to memory with a console warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const store = new KeyValueStore();
    expect(store.persistent).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(store.setString("k", "v")).toBe(true);
    expect(store.getString("k")).toBe("v");
  });
});

function Bound({ name, storageKey, store }: { name: string; storageKey: string; store?: KeyValueStore }) {
  const [value, setValue] = useStorageString(storageKey, store);
  return (
    <button type="button" data-testid={name} onClick={() => setValue(value === "1" ? undefined : 1)}>
      {value ?? "absent"}
    </button>
  );
}

let otherRenders = 0;
function Other() {
  otherRenders += 1;
  const [value] = useStorageString("other");
  return <span data-testid="other">{value ?? "absent"}</span>;
}

describe("key bindings", () => {
  it("redraw on writes through the wrapper, and only for their key", () => {
    render(
      <>
        <Bound name="one" storageKey="lang" />
        <Other />
      </>,
    );
    const rendersBefore = otherRenders;
    expect(screen.getByTestId("one").textContent).toBe("absent");
    act(() => {
      saveString("lang", "fr");
    });
    expect(screen.getByTestId("one").textContent).toBe("fr");
    act(() => {
      save("lang", { x: 1 });
    });
    expect(screen.getByTestId("one").textContent).toBe('{"x":1}');
    act(() => remove("lang"));
    expect(screen.getByTestId("one").textContent).toBe("absent");
    act(() => clear());
    expect(otherRenders).toBe(rendersBefore);
  });

  it("a setter stores text, deletes on no value and updates every binding of the key", () => {
    render(
      <>
        <Bound name="a" storageKey="n" />
        <Bound name="b" storageKey="n" />
      </>,
    );
    act(() => screen.getByTestId("a").click());
    expect(loadString("n")).toBe("1");
    expect(screen.getByTestId("b").textContent).toBe("1");
    act(() => screen.getByTestId("b").click());
    expect(loadString("n")).toBeNull();
    expect(screen.getByTestId("a").textContent).toBe("absent");
  });

  it("work the same on the in-memory store", () => {
    const store = new KeyValueStore(memoryBackend());
    render(<Bound name="m" storageKey="k" store={store} />);
    act(() => {
      store.setString("k", "x");
    });
    expect(screen.getByTestId("m").textContent).toBe("x");
    expect(storage.getString("k")).toBeNull();
  });
});
