import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Text, TextInput } from "react-native";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBinding } from "@/hooks/useBinding";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import { api, apiPath, endpoint } from "@/services/api/api";
import { errorText } from "@/services/api/apiErrors";
import { heldReplies, ok, type Reply, refused, routeApi, timedOut } from "@/test/apiRoutes";
import { clearAlerts, getCurrent } from "@/utils/Alert";
import {
  LOST_KEYED_TEXT,
  STILL_RECORDING_TEXT,
  useAction,
  useIntent,
  useIntentSender,
  useSessionClient,
  useWriteBusy,
} from ".";
import { Button, busyOf, fieldOf, renderInSession } from "./coreTesting";
import { LATE_WATCH_MS } from "./intent";

afterEach(() => {
  vi.restoreAllMocks();
});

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

/** What a lost answer of the purchase tells: its write and target named, and that it may be recorded. */
const PURCHASE_LOST = `Achat sur KR-DEMO001 : ${LOST_KEYED_TEXT}`;
const toldLost = () =>
  expect(getCurrent()).toMatchObject({ title: "Connexion perdue", message: PURCHASE_LOST });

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

  it.each(lostAnswers)(
    "after %s the user is told it may be recorded, never refused",
    async (_name, answer) => {
      purchaseBackend(answer, "unseen");
      renderInSession(<PurchaseSheet card="KR-DEMO001" />);
      fireEvent.click(screen.getByRole("button", { name: "Valider" }));
      await waitFor(toldLost);
      expect(screen.getByTestId("said").textContent).toBe("");
      expect(screen.getByTestId("lost").textContent).toBe("à vérifier");
    },
  );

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
    await waitFor(toldLost);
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
    await waitFor(toldLost);
    if (row.outcome === "unknown") routes.setRoute(() => timedOut);
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(row.settled));
    expect(told).toEqual(row.told);
    expect(posts).toHaveLength(1);
    expect(screen.getByTestId("lost").textContent).toBe(row.kept ? "à vérifier" : "");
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

describe("a lost attempt's outcome is told once it is known, wherever the user is", () => {
  type Outcome = Reply;
  const recorded = ok({ state: "recorded", status: 201, answer: { data: { amount: 5000 } } });
  const running = ok({ state: "running" });
  /** The purchases sent, and the read-backs answered in turn from `outcomes` (the last one stays). */
  function lateBackend(outcomes: Outcome[]) {
    const routes = routeApi((method, path) => {
      if (method === "post") return timedOut;
      if (path.startsWith("/intents/"))
        return outcomes.length > 1 ? (outcomes.shift() as Reply) : outcomes[0];
      return ok(null);
    });
    const count = (method: string, prefix: string) =>
      routes.requests.filter((r) => r.method === method && r.path.startsWith(prefix)).length;
    return { posts: () => count("post", "/cards/"), readBacks: () => count("get", "/intents/") };
  }
  /** Moves the clock by the watch's first waits, letting each read-back land. */
  async function waitRounds(rounds: number) {
    for (const wait of LATE_WATCH_MS.slice(0, rounds))
      await act(async () => {
        await vi.advanceTimersByTimeAsync(wait);
      });
  }
  /** Pressed once, its answer lost and told, then the sheet closed. */
  async function loseAndClose() {
    const view = renderInSession(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await act(async () => {});
    toldLost();
    // The user dismisses the loss's alert; what follows is told on its own.
    clearAlerts();
    view.show(null);
    return view;
  }

  beforeEach(() => {
    told.length = 0;
    clearAlerts();
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    clearAlerts();
  });

  it.each([
    {
      name: "recorded once the held answer landed: told in the sheet's own words",
      outcomes: [running, recorded],
      told: ["L'achat de 5000 Ar est enregistré sur KR-DEMO001"],
      alert: null,
    },
    {
      name: "refused once it landed: told as refused, naming its target",
      outcomes: [running, ok({ state: "recorded", status: 409, answer: { error: "Carte désactivée" } })],
      told: [],
      alert: ["Erreur", "Achat sur KR-DEMO001 refusé : Carte désactivée"],
    },
    {
      name: "never received: told that nothing was recorded",
      outcomes: [ok({ state: "unseen" })],
      told: [],
      alert: [
        "Non enregistré",
        "Achat sur KR-DEMO001 : rien n'a été enregistré. Vous pouvez appuyer de nouveau.",
      ],
    },
  ])("the sheet closed, $name", async (row) => {
    const backend = lateBackend([...row.outcomes]);
    await loseAndClose();
    await waitRounds(row.outcomes.length);
    expect(told).toEqual(row.told);
    const alert = getCurrent();
    expect(alert ? [alert.title, alert.message] : null).toEqual(row.alert);
    // Nothing more is asked once the outcome is known, and nothing is sent again.
    const asked = backend.readBacks();
    await waitRounds(LATE_WATCH_MS.length);
    expect([backend.readBacks(), backend.posts()]).toEqual([asked, 1]);
  });

  it("pressed again before the watch reads it back: told once, by the press", async () => {
    const backend = lateBackend([recorded]);
    const view = await loseAndClose();
    view.show(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await act(async () => {});
    await waitRounds(LATE_WATCH_MS.length);
    expect(told).toEqual(["L'achat de 5000 Ar est enregistré sur KR-DEMO001"]);
    expect([backend.readBacks(), backend.posts()]).toEqual([1, 1]);
  });

  it("told once it landed, then pressed again: nothing is sent, the press tells what was recorded", async () => {
    const backend = lateBackend([running, recorded]);
    const view = await loseAndClose();
    await waitRounds(2);
    expect(told).toEqual(["L'achat de 5000 Ar est enregistré sur KR-DEMO001"]);
    const asked = backend.readBacks();
    view.show(<PurchaseSheet card="KR-DEMO001" />);
    fireEvent.click(screen.getByRole("button", { name: "Valider" }));
    await act(async () => {});
    expect(told).toHaveLength(2);
    expect([backend.readBacks(), backend.posts()]).toEqual([asked, 1]);
  });

  it("the session ended (sign-out): nothing more is asked or told", async () => {
    const backend = lateBackend([running, recorded]);
    const view = await loseAndClose();
    view.unmount();
    await waitRounds(LATE_WATCH_MS.length);
    expect([told, getCurrent(), backend.readBacks()]).toEqual([[], null, 0]);
  });
});

const firstKey = ["card", "c1", "purchase"] as const;
const postFirst = (intentKey: IntentKey) =>
  endpoint(api.post(apiPath`/cards/c1/purchases`, { amount: 1 }, keyHeader(intentKey)));

/** The first purchase of a card, sent by another write's run; and the card's own button beside it. */
function FirstPurchase() {
  const send = useIntentSender();
  const [said, setSaid] = useState("");
  const busy = useWriteBusy(firstKey);
  return (
    <>
      <Button
        label="Créer"
        onPress={() =>
          void send(firstKey, { amount: 1 }, postFirst).then(
            () => setSaid("envoyé"),
            (e) => setSaid(errorText(e, "?")),
          )
        }
      />
      <Button label="Ajouter" busy={busy} onPress={() => {}} />
      <Text testID="said">{said}</Text>
    </>
  );
}

/** A card made with a first purchase typed beside it, which `recorded` gets back. */
function NewCard(props: { kept: unknown[] }) {
  const intent = useIntent(["card", "new", "create"], {
    recorded: (_answer, extra) => props.kept.push(extra),
  });
  return (
    <Button
      label="Créer"
      onPress={() => void intent.send({ phone: "34" }, postFirst, { amount: 15000 }).catch(() => {})}
    />
  );
}

describe("a write whose target is known only as it runs", () => {
  it("is the pending write of its key while it runs, and a second one for that key sends nothing", async () => {
    const held = heldReplies();
    const { requests } = routeApi(() => held.hold("purchase"));
    renderInSession(<FirstPurchase />);
    fireEvent.click(screen.getByRole("button", { name: "Créer" }));
    await waitFor(() => expect(busyOf("Ajouter")).toBe("true"));
    fireEvent.click(screen.getByRole("button", { name: "Créer" }));
    await waitFor(() => expect(screen.getByTestId("said").textContent).toBe(STILL_RECORDING_TEXT));
    expect(requests).toHaveLength(1);
    await held.release("purchase", ok({ amount: 1 }));
    await waitFor(() => expect(busyOf("Ajouter")).toBe("false"));
  });

  it("hands `recorded` what the lost press kept beside its body", async () => {
    const kept: unknown[] = [];
    // The creation's answer is lost; asked again, the back-end says it was recorded.
    routeApi((method, path) =>
      method === "get" && path.startsWith("/intents/")
        ? ok({ state: "recorded", status: 201, answer: { data: { id: "c1" } } })
        : timedOut,
    );
    renderInSession(<NewCard kept={kept} />);
    fireEvent.click(screen.getByRole("button", { name: "Créer" }));
    await waitFor(() => expect(vi.mocked(api.post)).toHaveBeenCalledTimes(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    fireEvent.click(screen.getByRole("button", { name: "Créer" }));
    await waitFor(() => expect(kept).toEqual([{ amount: 15000 }]));
    expect(vi.mocked(api.post)).toHaveBeenCalledTimes(1);
  });
});
