import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Text, TextInput } from "react-native";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ListState } from "@/components/ListState";
import { api, apiPath, endpoint } from "@/services/api/api";
import { routeApi, timedOut } from "@/test/apiRoutes";
import { SessionQueries, serverQuery, useServerLoad, useSessionClient } from ".";
import { Button, deferred, fieldOf, renderInSession } from "./coreTesting";

afterEach(() => {
  vi.restoreAllMocks();
});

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
