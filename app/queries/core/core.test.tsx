import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { type ReactNode, useState } from "react";
import { Pressable, Text, TextInput } from "react-native";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks/useBinding";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import { api, apiPath, endpoint } from "@/services/api/api";
import { errorText, TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { ok, type Reply, refused, routeApi, timedOut } from "@/test/apiRoutes";
import { getCurrent } from "@/utils/Alert";
import {
  SessionQueries,
  STILL_RECORDING_TEXT,
  serverQuery,
  useAction,
  useIntent,
  usePendingWrite,
  useServerLoad,
  useSessionClient,
} from ".";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** One session around whatever the test shows; `show` replaces it, the session staying the same. */
function renderInSession(ui: ReactNode) {
  const view = render(<SessionQueries session="test">{ui}</SessionQueries>);
  return {
    ...view,
    show: (next: ReactNode) => view.rerender(<SessionQueries session="test">{next}</SessionQueries>),
  };
}

function Button(props: { label: string; busy?: boolean; onPress: () => void }) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ busy: props.busy === true }}
      onPress={props.onPress}
    >
      <Text>{props.label}</Text>
    </Pressable>
  );
}

const busyOf = (name: string) => screen.getByRole("button", { name }).getAttribute("aria-busy");
const fieldOf = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

afterEach(() => {
  vi.restoreAllMocks();
});

const ITEM_SAVE = ["item", "crepe", "save"] as const;

/** Never drawn: the type check refuses a write that names no key. */
function UnkeyedWrite() {
  const binding = useBinding("x", null);
  // @ts-expect-error a write names its key
  useAction(() => Promise.resolve(), binding, {});
  return null;
}

/** The article sheet: a price field and its save. */
function ItemSheet(props: { saved: number; save: (price: number) => Promise<number> }) {
  const binding = useBinding("crepe", "Enregistrement de Crêpe refusé");
  const pending = usePendingWrite<[number]>(ITEM_SAVE);
  const [price, setPrice] = useState(() => pending?.[0] ?? props.saved);
  const [said, setSaid] = useState("");
  const save = useAction(props.save, binding, { key: ITEM_SAVE, done: () => setSaid("mis à jour") });
  return (
    <>
      <TextInput
        accessibilityLabel="Prix"
        value={String(pending ? pending[0] : price)}
        onChangeText={(text) => setPrice(Number(text))}
      />
      <Button label="Enregistrer" busy={save.busy} onPress={() => void save.run(price)} />
      <Text>{said}</Text>
    </>
  );
}

/** A note sent from what its field holds at the press; the field is emptied by the same press. */
function NoteSheet(props: { send: (note: string) => Promise<void> }) {
  const binding = useBinding("o1", "Note de CMD-0001 refusée");
  const [note, setNote] = useState("");
  const save = useAction(() => props.send(note), binding, { key: ["order", "o1", "note"] });
  return (
    <>
      <TextInput accessibilityLabel="Note" value={note} onChangeText={setNote} />
      <Button
        label="Envoyer"
        onPress={() => {
          void save.run();
          setNote("");
        }}
      />
    </>
  );
}

/** A row's delete: each row its own key. */
function Row(props: { id: string; remove: () => Promise<void> }) {
  const binding = useBinding(props.id, `Suppression de ${props.id} refusée`);
  const remove = useAction(props.remove, binding, { key: ["item", props.id, "delete"] });
  return <Button label={`Supprimer ${props.id}`} busy={remove.busy} onPress={() => void remove.run()} />;
}

/** What the purchase sheet's `recorded` told. */
const told: string[] = [];

/** A purchase on a card: the body is what the field holds when "Valider" is pressed. */
function PurchaseSheet(props: { card: string }) {
  const key = ["card", props.card, "purchase"] as const;
  const { invalidate } = useSessionClient();
  const intent = useIntent(key, {
    recorded: (answer) => {
      const { amount } = (answer as { data: { amount: number } }).data;
      told.push(`L'achat de ${amount} Ar est enregistré sur ${props.card}`);
      void invalidate(["cards"]);
    },
  });
  const binding = useBinding(props.card, `Achat sur ${props.card} refusé`);
  const [amount, setAmount] = useState(5000);
  const [said, setSaid] = useState("");
  const buy = useAction(
    (value: number) =>
      intent.send({ amount: value }, (intentKey: IntentKey) =>
        endpoint(api.post(apiPath`/cards/${props.card}/purchases`, { amount: value }, keyHeader(intentKey))),
      ),
    binding,
    {
      key,
      done: (answer) => setSaid(answer ? "Achat enregistré" : ""),
      failed: (e) => setSaid(errorText(e, "?")),
    },
  );
  return (
    <>
      <TextInput
        accessibilityLabel="Montant"
        value={String(amount)}
        onChangeText={(text) => setAmount(Number(text))}
      />
      <Button label="Valider" busy={buy.busy} onPress={() => void buy.run(amount)} />
      <Button label="Fermer" onPress={() => void intent.settle().then(setSaid)} />
      <Text testID="said">{said}</Text>
      <Text testID="lost">{intent.lost ? "à vérifier" : ""}</Text>
    </>
  );
}

function Options(props: { load: () => Promise<string[]> }) {
  const options = useServerLoad(serverQuery(["modifierGroups"], props.load), {
    initial: [],
    fallbackError: "Impossible de charger les options",
  });
  return (
    <ListState load={options} empty={options.data.length === 0} emptyText="Aucune option">
      {options.data.map((name) => (
        <Text key={name}>{name}</Text>
      ))}
      <TextInput accessibilityLabel="Nouvelle option" />
    </ListState>
  );
}

/** The option groups under a button that refreshes them, as a save does. */
function OptionsPage(props: { load: () => Promise<string[]> }) {
  const { invalidate } = useSessionClient();
  return (
    <>
      <Button label="Après la sauvegarde" onPress={() => void invalidate(["modifierGroups"])} />
      <Options load={props.load} />
    </>
  );
}

function Stats() {
  const stats = useServerLoad(
    serverQuery(["loyaltyStats"], () => Promise.reject(new Error("Statistiques indisponibles"))),
    { initial: null },
  );
  return <Text>{stats.error}</Text>;
}

const orderAnswers: Record<string, ReturnType<typeof deferred<string>>> = {};

function Orders(props: { store: string }) {
  const orders = useServerLoad(
    serverQuery(["orders", props.store], () => orderAnswers[props.store].promise),
    {
      initial: "",
      keepData: true,
    },
  );
  return <Text testID="orders">{`${orders.data}|${orders.loaded}`}</Text>;
}

function EditedOptions(props: { load: () => Promise<string[]> }) {
  const options = useServerLoad(serverQuery(["modifierGroups"], props.load), { initial: [] });
  return (
    <>
      <Text testID="options">{options.data.join(",")}</Text>
      <Button label="Recharger" onPress={options.reload} />
      <Button label="Ajouter" onPress={() => options.setData((previous) => [...previous, "Miel"])} />
    </>
  );
}

describe("a write in flight belongs to its key, not to the sheet that started it", () => {
  it.each([
    { name: "closed and reopened", away: null },
    { name: "left for another screen and come back to", away: <Text>Commandes</Text> },
  ])(
    "a sheet $name during its save shows it running with the values being saved, and sends it once",
    async ({ away }) => {
      const answer = deferred<number>();
      const save = vi.fn((_price: number) => answer.promise);
      const { show } = renderInSession(<ItemSheet saved={5000} save={save} />);
      fireEvent.change(fieldOf("Prix"), { target: { value: "6500" } });
      fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
      // Pressed again in the same moment: still one save.
      fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
      expect(busyOf("Enregistrer")).toBe("true");

      show(away);
      show(<ItemSheet saved={5000} save={save} />);
      expect(fieldOf("Prix").value).toBe("6500");
      expect(busyOf("Enregistrer")).toBe("true");
      fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
      await act(async () => {});
      expect(save).toHaveBeenCalledTimes(1);
      expect(save).toHaveBeenCalledWith(6500);

      await act(async () => answer.resolve(6500));
      await waitFor(() => expect(busyOf("Enregistrer")).toBe("false"));
      // The answer belongs to the first opening, which is gone: this one says nothing of it.
      expect(screen.queryByText("mis à jour")).toBeNull();
      expect(save).toHaveBeenCalledTimes(1);
    },
  );

  it("a refusal that lands once its sheet has gone is told naming its target, and an alert then waits its turn", async () => {
    const refusal = deferred<number>();
    const lost = deferred<number>();
    const { show } = renderInSession(<ItemSheet saved={5000} save={() => refusal.promise} />);
    fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
    show(null);
    await act(async () => refusal.reject(new Error("Prix invalide")));
    await waitFor(() => expect(getCurrent()?.message).toBe("Enregistrement de Crêpe refusé : Prix invalide"));

    show(<ItemSheet saved={5000} save={() => lost.promise} />);
    fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
    show(null);
    await act(async () => lost.reject(new Error(TIMEOUT_TEXT)));
    expect(getCurrent()?.message).toBe("Enregistrement de Crêpe refusé : Prix invalide");
  });

  it("a press sends at once what the form held at the press, whatever the same press changes after", async () => {
    const send = vi.fn((_note: string) => Promise.resolve());
    renderInSession(<NoteSheet send={send} />);
    fireEvent.change(fieldOf("Note"), { target: { value: "sans sucre" } });
    fireEvent.click(screen.getByRole("button", { name: "Envoyer" }));
    expect(send).toHaveBeenCalledWith("sans sucre");
    await act(async () => {});
    expect(send).toHaveBeenCalledTimes(1);
  });

  it("the button of another target is free while one target's write runs", async () => {
    const held = deferred<void>();
    renderInSession(
      <>
        <Row id="A" remove={() => held.promise} />
        <Row id="B" remove={() => held.promise} />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Supprimer A" }));
    expect(busyOf("Supprimer A")).toBe("true");
    expect(busyOf("Supprimer B")).toBe("false");
    await act(async () => held.resolve());
    await waitFor(() => expect(busyOf("Supprimer A")).toBe("false"));
  });
});

describe("an intent is kept under its write's key until its outcome is known", () => {
  /** The purchases the back-end saw, with their keys, and what it answers for each key asked. */
  function purchaseBackend(firstAnswer: Reply, outcome: "recorded" | "unseen" | "running") {
    const posts: { amount: number; key: string }[] = [];
    const routes = routeApi((method, path, arg) => {
      if (method === "post") {
        const options = vi.mocked(api.post).mock.calls.at(-1)?.[2] as { headers: Record<string, string> };
        const key = options.headers["Idempotency-Key"];
        posts.push({ amount: (arg as { amount: number }).amount, key });
        return posts.length === 1 ? firstAnswer : ok({ amount: (arg as { amount: number }).amount });
      }
      if (method === "get" && path.startsWith("/intents/")) {
        if (outcome === "recorded")
          return ok({ state: "recorded", status: 201, answer: { data: { amount: posts[0]?.amount } } });
        return ok({ state: outcome });
      }
      return ok(null);
    });
    return { posts, routes };
  }

  beforeEach(() => {
    told.length = 0;
  });

  const lostAnswers: [string, Reply][] = [
    ["a time-out", timedOut],
    ["a connection cut after sending", { ok: false, problem: "NETWORK_ERROR" }],
    ["a gateway 502", { ...refused("Bad Gateway", 502), data: "Bad Gateway" }],
    ["a gateway 504", { ok: false, status: 504, problem: "SERVER_ERROR" }],
  ];

  it.each(lostAnswers)("after %s the sheet says it may be recorded, never refused", async (_name, answer) => {
    purchaseBackend(answer, "unseen");
    renderInSession(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(TIMEOUT_TEXT));
    expect(screen.getByTestId("lost").textContent).toBe("à vérifier");
  });

  it.each([
    {
      name: "unchanged, recorded: told what was recorded, nothing sent again",
      outcome: "recorded" as const,
      amount: 5000,
      posts: [5000],
      told: ["L'achat de 5000 Ar est enregistré sur KR-DEMO001"],
    },
    {
      name: "corrected, recorded: told what was recorded, the correction not sent",
      outcome: "recorded" as const,
      amount: 6000,
      posts: [5000],
      told: ["L'achat de 5000 Ar est enregistré sur KR-DEMO001"],
    },
    {
      name: "unchanged, never seen: sent again",
      outcome: "unseen" as const,
      amount: 5000,
      posts: [5000, 5000],
      told: [],
    },
    {
      name: "corrected, never seen: the correction sent",
      outcome: "unseen" as const,
      amount: 6000,
      posts: [5000, 6000],
      told: [],
    },
    {
      name: "still running: nothing sent",
      outcome: "running" as const,
      amount: 5000,
      posts: [5000],
      told: [],
    },
  ])("pressed again after a lost answer, $name, across a close and reopen", async (row) => {
    const { posts, routes } = purchaseBackend(timedOut, row.outcome);
    const { show } = renderInSession(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(TIMEOUT_TEXT));
    const firstKey = posts[0].key;

    show(null);
    show(<PurchaseSheet card="KR-DEMO001" />);
    expect(screen.getByTestId("lost").textContent).toBe("à vérifier");
    fireEvent.change(fieldOf("Montant"), { target: { value: String(row.amount) } });
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await waitFor(() =>
      expect(routes.requests.some((r) => r.path === `/intents/${encodeURIComponent(firstKey)}`)).toBe(true),
    );
    await waitFor(() => expect(busyOf("Valider")).toBe("false"));

    // The outcome is asked before anything is sent again.
    const asked = routes.requests.findIndex((r) => r.path.startsWith("/intents/"));
    expect(routes.requests.slice(0, asked).filter((r) => r.method === "post")).toHaveLength(1);
    expect(posts.map((p) => p.amount)).toEqual(row.posts);
    expect(told).toEqual(row.told);
    if (posts.length === 2) {
      // The same body goes under its key; a corrected one is a new intent with a new key.
      expect(posts[1].key === firstKey).toBe(row.amount === 5000);
      await waitFor(() => expect(screen.getByTestId("said").textContent).toBe("Achat enregistré"));
      expect(screen.getByTestId("lost").textContent).toBe("");
    }
    if (row.outcome === "running")
      await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(STILL_RECORDING_TEXT));
  });

  it.each([
    {
      outcome: "recorded" as const,
      settled: "recorded",
      told: ["L'achat de 5000 Ar est enregistré sur KR-DEMO001"],
      kept: false,
    },
    { outcome: "unseen" as const, settled: "free", told: [], kept: false },
    { outcome: "running" as const, settled: "running", told: [], kept: true },
    { outcome: "unknown" as const, settled: "unknown", told: [], kept: true },
  ])("closing the sheet after a lost answer first reads back its outcome: $outcome", async (row) => {
    const { posts, routes } = purchaseBackend(timedOut, row.outcome === "unknown" ? "unseen" : row.outcome);
    renderInSession(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(TIMEOUT_TEXT));
    if (row.outcome === "unknown") routes.setRoute(() => timedOut);
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(row.settled));
    expect(told).toEqual(row.told);
    expect(posts).toHaveLength(1);
    expect(screen.getByTestId("lost").textContent).toBe(row.kept ? "à vérifier" : "");
  });

  it("a write without a key does not compile", () => {
    expect(UnkeyedWrite).toBeTypeOf("function");
  });

  it("an intent ended by its success starts a new key for the next purchase", async () => {
    const { posts } = purchaseBackend(ok({ amount: 5000 }), "unseen");
    renderInSession(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await screen.findByText("Achat enregistré");
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await waitFor(() => expect(posts).toHaveLength(2));
    expect(posts[1].key).not.toBe(posts[0].key);
  });
});

describe("a load's answer stays in its key", () => {
  it("a failed refetch keeps the data shown with its failure and keeps what was typed under it", async () => {
    const load = vi
      .fn<() => Promise<string[]>>()
      .mockResolvedValueOnce(["Chocolat", "Sucre"])
      .mockRejectedValueOnce(new Error("Base indisponible"))
      .mockResolvedValueOnce(["Chocolat", "Sucre", "Miel"]);
    renderInSession(<OptionsPage load={load} />);
    await screen.findByText("Sucre");
    const field = fieldOf("Nouvelle option");
    fireEvent.change(field, { target: { value: "Mie" } });

    fireEvent.click(screen.getByRole("button", { name: "Après la sauvegarde" }));
    await screen.findByText(/Base indisponible/);
    expect(screen.getByText("Sucre")).toBeTruthy();
    // Still the same field, with what was typed.
    expect(fieldOf("Nouvelle option")).toBe(field);
    expect(field.value).toBe("Mie");

    fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    // Busy from the press.
    expect(screen.getByTestId("list-state-retry").getAttribute("aria-busy")).toBe("true");
    await screen.findByText("Miel");
    expect(screen.queryByText(/Base indisponible/)).toBeNull();
    expect(fieldOf("Nouvelle option")).toBe(field);
  });

  it("one failing key never empties another's data", async () => {
    renderInSession(
      <>
        <Stats />
        <Options load={() => Promise.resolve(["Chocolat"])} />
      </>,
    );
    await screen.findByText("Statistiques indisponibles");
    expect(await screen.findByText("Chocolat")).toBeTruthy();
    expect(screen.queryByText(/Impossible de charger/)).toBeNull();
  });

  it("a failed load is asked again at the next visit, never kept failed for the session", async () => {
    const load = vi
      .fn<() => Promise<string[]>>()
      .mockRejectedValueOnce(new Error("Base indisponible"))
      .mockResolvedValueOnce(["Chocolat"]);
    const { show } = renderInSession(<Options load={load} />);
    await screen.findByText(/Base indisponible/);
    show(null);
    show(<Options load={load} />);
    await screen.findByText("Chocolat");
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("a load that times out is told as a load that failed, never as something that may be recorded", async () => {
    routeApi(() => timedOut);
    renderInSession(<Options load={() => endpoint<string[]>(api.get(apiPath`/modifier-groups`))} />);
    const failure = await screen.findByTestId("list-state-failure");
    expect(failure.textContent).toContain("Impossible de charger les options");
    expect(failure.textContent).not.toContain("peut-être");
  });

  it("a late answer for the key left never replaces what is shown for the key shown now", async () => {
    orderAnswers.A = deferred();
    orderAnswers.B = deferred();
    const { show } = renderInSession(<Orders store="A" />);
    show(<Orders store="B" />);
    await act(async () => orderAnswers.B.resolve("commandes de B"));
    await waitFor(() => expect(screen.getByTestId("orders").textContent).toBe("commandes de B|true"));
    await act(async () => orderAnswers.A.resolve("commandes de A"));
    expect(screen.getByTestId("orders").textContent).toBe("commandes de B|true");
  });

  it("an edit in place is never replaced by an answer that was on its way before it", async () => {
    const slow = deferred<string[]>();
    const load = vi
      .fn<() => Promise<string[]>>()
      .mockResolvedValueOnce(["Chocolat"])
      .mockReturnValueOnce(slow.promise);
    renderInSession(<EditedOptions load={load} />);
    await waitFor(() => expect(screen.getByTestId("options").textContent).toBe("Chocolat"));
    fireEvent.click(screen.getByRole("button", { name: "Recharger" }));
    await waitFor(() => expect(load).toHaveBeenCalledTimes(2));
    fireEvent.click(screen.getByRole("button", { name: "Ajouter" }));
    await waitFor(() => expect(screen.getByTestId("options").textContent).toBe("Chocolat,Miel"));
    await act(async () => slow.resolve(["Chocolat"]));
    expect(screen.getByTestId("options").textContent).toBe("Chocolat,Miel");
  });

  it("a new session starts from an empty store", async () => {
    const load = vi
      .fn<() => Promise<string[]>>()
      .mockResolvedValueOnce(["de Marie"])
      .mockReturnValueOnce(new Promise(() => {}));
    const view = render(
      <SessionQueries session="org:marie">
        <Options load={load} />
      </SessionQueries>,
    );
    await screen.findByText("de Marie");
    view.rerender(
      <SessionQueries session="org:paul">
        <Options load={load} />
      </SessionQueries>,
    );
    await waitFor(() => expect(screen.queryByText("de Marie")).toBeNull());
  });
});
