import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Pressable, Text, TextInput } from "react-native";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useBinding } from "@/hooks/useBinding";
import { ApiError, errorText, NETWORK_TEXT, TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { LOST_KEYED_TEXT, LOST_SETS_TEXT, LOST_UNSURE_TEXT, useAction, usePendingWrite } from ".";
import { Button, busyOf, deferred, fieldOf, renderInSession } from "./coreTesting";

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

/** The rows of a list, one delete for all, keyed by the row it is run for. */
function RowList(props: { ids: string[]; remove: (id: string) => Promise<void> }) {
  const binding = useBinding("list", "Suppression refusée");
  const remove = useAction(props.remove, binding, { key: (id) => ["item", id, "delete"] });
  return (
    <>
      {props.ids.map((id) => (
        <Button
          key={id}
          label={`Retirer ${id}`}
          busy={remove.pendingFor(id)}
          onPress={() => void remove.run(id)}
        />
      ))}
    </>
  );
}

/** A row's delete: each row its own key. */
function Row(props: { id: string; remove: () => Promise<void> }) {
  const binding = useBinding(props.id, `Suppression de ${props.id} refusée`);
  const remove = useAction(props.remove, binding, { key: ["item", props.id, "delete"] });
  return <Button label={`Supprimer ${props.id}`} busy={remove.busy} onPress={() => void remove.run()} />;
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
    // Queued after the first, never over it; a lost answer says it may be recorded, never "refusé".
    expect(getCurrent()?.message).toBe("Enregistrement de Crêpe refusé : Prix invalide");
    act(() => dismissAlert());
    expect(getCurrent()?.message).toBe(`Enregistrement de Crêpe : ${LOST_UNSURE_TEXT}`);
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

  it("a key named from the run's arguments holds that row only, and its row once", async () => {
    const held = deferred<void>();
    const remove = vi.fn((_id: string) => held.promise);
    renderInSession(<RowList ids={["A", "B"]} remove={remove} />);
    fireEvent.click(screen.getByRole("button", { name: "Retirer A" }));
    fireEvent.click(screen.getByRole("button", { name: "Retirer A" }));
    expect(busyOf("Retirer A")).toBe("true");
    expect(busyOf("Retirer B")).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Retirer B" }));
    expect(remove.mock.calls).toEqual([["A"], ["B"]]);
    await act(async () => held.resolve());
    await waitFor(() => expect(busyOf("Retirer A")).toBe("false"));
  });

  it("a write without a key does not compile", () => {
    expect(UnkeyedWrite).toBeTypeOf("function");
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

/**
 * A dish's availability: the box shows the value sent at once, and a refusal puts back what was
 * shown. After a lost answer the dish is read again (`reread`), and the box shows what was read.
 */
function DishRow(props: {
  name: string;
  write: (available: boolean) => Promise<void>;
  reread: () => Promise<boolean>;
  binding?: "write" | "read";
}) {
  const binding = useBinding(
    props.name,
    props.binding === "read" ? null : `Disponibilité de ${props.name} refusée`,
  );
  const [available, setAvailable] = useState(false);
  const [said, setSaid] = useState("");
  const toggle = useAction(props.write, binding, {
    key: ["dish", props.name, "available"],
    failed: (refusal, next) => {
      setAvailable(!next);
      setSaid(errorText(refusal, "?"));
    },
    lost: async () => setAvailable(await props.reread()),
  });
  return (
    <>
      <Pressable
        accessibilityRole="checkbox"
        accessibilityLabel={props.name}
        accessibilityState={{ checked: available, busy: toggle.busy }}
        onPress={() => {
          setAvailable(!available);
          void toggle.run(!available);
        }}
      />
      <Text testID={`said-${props.name}`}>{said}</Text>
    </>
  );
}

const busyOfBox = (name: string) => screen.getByRole("checkbox", { name }).getAttribute("aria-busy");
const checkedOf = (name: string) => screen.getByRole("checkbox", { name }).getAttribute("aria-checked");

describe("a write's failure on its screen: a refusal is the screen's, a lost answer the layer's", () => {
  const timedOutError = new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR" });
  it.each([
    {
      name: "a refusal goes to the screen, which puts back what it showed",
      thrown: new ApiError("Ce plat est archivé", { status: 409 }),
      said: "Ce plat est archivé",
      alert: null,
      checked: "false",
    },
    {
      name: "a time-out is told naming the write, after the dish is read again",
      thrown: timedOutError,
      said: "",
      alert: { title: "Connexion perdue", message: `Disponibilité de Crêpe : ${LOST_UNSURE_TEXT}` },
      checked: "true",
    },
    {
      name: "a connection cut once sent is told the same way",
      thrown: new ApiError(NETWORK_TEXT, { problem: "NETWORK_ERROR" }),
      said: "",
      alert: { title: "Connexion perdue", message: `Disponibilité de Crêpe : ${LOST_UNSURE_TEXT}` },
      checked: "true",
    },
    {
      name: "a gateway's 504 is told the same way",
      thrown: new ApiError("Gateway Timeout", { status: 504 }),
      said: "",
      alert: { title: "Connexion perdue", message: `Disponibilité de Crêpe : ${LOST_UNSURE_TEXT}` },
      checked: "true",
    },
  ])("$name", async (row) => {
    const answer = deferred<void>();
    const write = vi.fn((_available: boolean) => answer.promise);
    // The back-end recorded it: the dish reads back available.
    const reread = deferred<boolean>();
    renderInSession(<DishRow name="Crêpe" write={write} reread={() => reread.promise} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Crêpe" }));
    expect(checkedOf("Crêpe")).toBe("true");
    await act(async () => answer.reject(row.thrown));
    if (row.alert) {
      // Nothing is told before the dish is read again, and its box stays busy meanwhile.
      expect(getCurrent()).toBeNull();
      expect(busyOfBox("Crêpe")).toBe("true");
      await act(async () => reread.resolve(true));
    }
    await waitFor(() => expect(busyOfBox("Crêpe")).toBe("false"));
    if (row.alert) expect(getCurrent()).toMatchObject(row.alert);
    else expect(getCurrent()).toBeNull();
    expect(screen.getByTestId("said-Crêpe").textContent).toBe(row.said);
    expect(checkedOf("Crêpe")).toBe(row.checked);
    expect(document.body.textContent).not.toContain("TIMEOUT_ERROR");
    expect(write).toHaveBeenCalledTimes(1);
  });

  it("two lost answers in a row are both told, each naming its dish, one after the other", async () => {
    const lost = () => Promise.reject(new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR" }));
    renderInSession(
      <>
        <DishRow name="Crêpe" write={lost} reread={() => Promise.resolve(false)} />
        <DishRow name="Galette" write={lost} reread={() => Promise.resolve(false)} />
      </>,
    );
    fireEvent.click(screen.getByRole("checkbox", { name: "Crêpe" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Galette" }));
    await waitFor(() => expect(busyOfBox("Galette")).toBe("false"));
    await act(async () => {});
    expect(getCurrent()?.message).toBe(`Disponibilité de Crêpe : ${LOST_UNSURE_TEXT}`);
    act(() => dismissAlert());
    expect(getCurrent()?.message).toBe(`Disponibilité de Galette : ${LOST_UNSURE_TEXT}`);
    act(() => dismissAlert());
    expect(getCurrent()).toBeNull();
  });

  it("a read, which names no refusal, gets its lost answer itself: nothing was recorded", async () => {
    const reread = vi.fn(() => Promise.resolve(true));
    renderInSession(
      <DishRow
        name="Crêpe"
        binding="read"
        write={() => Promise.reject(new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR" }))}
        reread={reread}
      />,
    );
    fireEvent.click(screen.getByRole("checkbox", { name: "Crêpe" }));
    await waitFor(() => expect(screen.getByTestId("said-Crêpe").textContent).toBe(TIMEOUT_TEXT));
    expect(getCurrent()).toBeNull();
    expect(reread).not.toHaveBeenCalled();
  });
});

/**
 * One write of each kind, its answer lost: a row's state shown, the write's `failed` said in place,
 * and, for a write that declares it sets a state, its read-back (`sets`).
 */
function LostCase(props: { refusal: string | null; thrown: unknown; sets?: () => Promise<string> }) {
  const binding = useBinding("row", props.refusal);
  const [shown, setShown] = useState("ouverte");
  const [said, setSaid] = useState("");
  const sets = props.sets;
  const write = useAction(() => Promise.reject(props.thrown), binding, {
    key: ["row", "1", "write"],
    failed: (thrown) => setSaid(errorText(thrown, "?")),
    ...(sets ? { sets: async () => setShown(await sets()) } : {}),
  });
  return (
    <>
      <Button label="Appliquer" busy={write.busy} onPress={() => void write.run()} />
      <Text testID="shown">{shown}</Text>
      <Text testID="said">{said}</Text>
    </>
  );
}

describe("a lost answer is told in words true for what was lost", () => {
  const lost = (request?: "read" | "write" | "keyed") =>
    new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR", request });
  it.each([
    {
      name: "a read: a failed read in its screen's place, which says nothing of a record",
      refusal: null,
      thrown: lost("read"),
      alert: null,
      said: TIMEOUT_TEXT,
      shown: "ouverte",
    },
    {
      name: "a write sent with its intent's key: safe to press again",
      refusal: "Fermeture de la table refusée",
      thrown: lost("keyed"),
      alert: `Fermeture de la table : ${LOST_KEYED_TEXT}`,
      said: "",
      shown: "ouverte",
    },
    {
      name: "a write that sets a state, read back: what is shown is what is recorded",
      refusal: "Fermeture de la table refusée",
      thrown: lost("write"),
      sets: () => Promise.resolve("fermée"),
      alert: `Fermeture de la table : ${LOST_SETS_TEXT}`,
      said: "",
      shown: "fermée",
    },
    {
      name: "a write that sets a state whose read-back failed: to be checked",
      refusal: "Fermeture de la table refusée",
      thrown: lost("write"),
      sets: () => Promise.reject(lost("read")),
      alert: `Fermeture de la table : ${LOST_UNSURE_TEXT}`,
      said: "",
      shown: "ouverte",
    },
    {
      name: "any other write (a toggle, an addition, a delete): to be checked",
      refusal: "Fermeture de la table refusée",
      thrown: lost("write"),
      alert: `Fermeture de la table : ${LOST_UNSURE_TEXT}`,
      said: "",
      shown: "ouverte",
    },
    {
      name: "a write its screen named not, its request a write: told as one, never as a read",
      refusal: null,
      thrown: lost("write"),
      alert: `L'opération : ${LOST_UNSURE_TEXT}`,
      said: "",
      shown: "ouverte",
    },
  ])("$name", async (row) => {
    const sets = row.sets ? vi.fn(row.sets) : undefined;
    renderInSession(<LostCase refusal={row.refusal} thrown={row.thrown} sets={sets} />);
    fireEvent.click(screen.getByRole("button", { name: "Appliquer" }));
    await waitFor(() => expect(busyOf("Appliquer")).toBe("false"));
    await act(async () => {});
    if (row.alert) expect(getCurrent()).toMatchObject({ title: "Connexion perdue", message: row.alert });
    else expect(getCurrent()).toBeNull();
    expect(screen.getByTestId("said").textContent).toBe(row.said);
    expect(screen.getByTestId("shown").textContent).toBe(row.shown);
    if (sets) expect(sets).toHaveBeenCalledTimes(1);
    const told = `${getCurrent()?.message ?? ""} ${document.body.textContent}`;
    // Only a keyed write or a state read back says pressing again is safe; a read records nothing.
    expect(told.includes("sans risque")).toBe(
      row.alert === null ? false : !row.alert.includes(LOST_UNSURE_TEXT),
    );
    if (row.alert === null) expect(told).not.toMatch(/enregistr/);
  });

  it("a state-setting write stays busy until its target is read back, then says so", async () => {
    const reread = deferred<string>();
    renderInSession(
      <LostCase refusal="Fermeture de la table refusée" thrown={lost("write")} sets={() => reread.promise} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Appliquer" }));
    await act(async () => {});
    expect(busyOf("Appliquer")).toBe("true");
    expect(getCurrent()).toBeNull();
    await act(async () => reread.resolve("fermée"));
    await waitFor(() => expect(busyOf("Appliquer")).toBe("false"));
    expect(screen.getByTestId("shown").textContent).toBe("fermée");
    expect(getCurrent()?.message).toBe(`Fermeture de la table : ${LOST_SETS_TEXT}`);
  });

  it.each([
    ["sent with its key: safe to press again", lost("keyed"), LOST_KEYED_TEXT],
    ["sent without: to be checked", lost("write"), LOST_UNSURE_TEXT],
  ])("a write lost once its sheet has gone, %s", async (_name, thrown, text) => {
    const held = deferred<never>();
    const { show } = renderInSession(<OneShot thrown={held.promise} />);
    fireEvent.click(screen.getByRole("button", { name: "Lancer" }));
    show(null);
    await act(async () => held.reject(thrown));
    expect(getCurrent()).toMatchObject({ title: "Connexion perdue", message: `Envoi de la note : ${text}` });
  });
});

/** A write whose answer is held by the test, its sheet closed meanwhile. */
function OneShot(props: { thrown: Promise<never> }) {
  const binding = useBinding("note", "Envoi de la note refusé");
  const write = useAction(() => props.thrown, binding, { key: ["note", "1", "send"] });
  return <Button label="Lancer" busy={write.busy} onPress={() => void write.run()} />;
}
