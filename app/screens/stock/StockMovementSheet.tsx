/** The sheet of one ingredient: restock, loss, adjustment or production, and its history. */
import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, TextInput, View } from "react-native";
import { ListState } from "@/components/ListState";
import { RadioGroup, useChoiceProps } from "@/components/RadioGroup";
import { useAction, useBinding, useIntent, useLoad } from "@/hooks";
import {
  lastUnit,
  MOVEMENT_ICONS,
  MOVEMENT_LABELS,
  type StockMovement,
  type Supplier,
  type UnitDefinitions,
  unitsOf,
  type YieldEstimate,
} from "@/models/stock";
import { formatDelta, formatStockQuantity, movementDetail, yieldText } from "@/models/stockFormat";
import {
  MOVEMENT_FAILURE,
  MOVEMENT_MODE_LABELS,
  type MovementMode,
  movementModes,
  movementRefusal,
  planMovement,
  type RestockCostMode,
  type SheetIngredient,
} from "@/models/stockMovement";
import { Sheet } from "@/screens/pos/Sheet";
import { errorText } from "@/services/api/apiErrors";
import {
  adjustStock,
  declareLoss,
  getIngredientMovements,
  getIngredientYieldEstimates,
  listSuppliers,
  produceIngredient,
  restockIngredient,
} from "@/services/api/stockService";
import { Alert } from "@/utils/Alert";
import { BusyButton, ChoiceChip, NumberInput, STOCK_COLORS, stockStyles, UnitChips } from "./stockParts";

const QUANTITY_TITLES: Record<MovementMode, string> = {
  restock: "Réapprovisionner",
  loss: "Quantité perdue",
  produce: "Quantité produite",
  adjust: "Nouvelle quantité réelle",
};

const SAVE_LABELS: Record<MovementMode, string> = {
  restock: "Enregistrer le réapprovisionnement",
  loss: "Déclarer la perte",
  adjust: "Enregistrer l'ajustement",
  produce: "Enregistrer la production",
};

const SAVE_COLOURS: Record<MovementMode, string> = {
  restock: STOCK_COLORS.brand,
  loss: STOCK_COLORS.brown,
  adjust: STOCK_COLORS.blue,
  produce: STOCK_COLORS.brand,
};

const NOTE_PLACEHOLDERS: Record<MovementMode, string> = {
  restock: "Ex : fournisseur X, facture n°...",
  loss: "",
  adjust: "Ex : inventaire du 19/08",
  produce: "Ex : lot du matin",
};

/** The movements on their way, by ingredient id; they outlive the sheet that sent them. */
export interface MovementsInFlight {
  has: (ingredientId: string) => boolean;
  /** Runs a movement's request with its ingredient marked as on its way until it ends. */
  track: <T>(ingredientId: string, request: () => Promise<T>) => Promise<T>;
}

/** The two side lists of the form load quietly: a failure offers no choice. */
const quiet =
  <T,>(request: () => Promise<T[]>) =>
  () =>
    request().catch((): T[] => []);

export function StockMovementSheet({
  storeId,
  ingredient,
  units,
  isAdmin,
  onClose,
  onSaved,
  movements: inFlight,
}: {
  storeId: string;
  ingredient: SheetIngredient;
  units: UnitDefinitions | null;
  isAdmin: boolean;
  onClose: () => void;
  /** A movement was written (the lists are stale); the sheet closes itself when it is still open. */
  onSaved: () => void;
  /** The movements on their way, kept by the screen: a sheet closed and opened again sends no second one. */
  movements: MovementsInFlight;
}) {
  const modes = movementModes(isAdmin, ingredient.hasRecipe);
  const familyUnits = unitsOf(units, ingredient.unitFamily);
  const [mode, setMode] = useState<MovementMode>("restock");
  const [quantityText, setQuantityText] = useState("");
  const [unit, setUnit] = useState(() => lastUnit(units, ingredient.unitFamily));
  const [costMode, setCostMode] = useState<RestockCostMode>("total");
  const [costText, setCostText] = useState("");
  const [supplierId, setSupplierId] = useState<string | null>(ingredient.defaultSupplierId ?? null);
  const [noteText, setNoteText] = useState("");
  const [reasonText, setReasonText] = useState("");

  const deps = [storeId, ingredient.id];
  const movements = useLoad<StockMovement[]>(() => getIngredientMovements(storeId, ingredient.id), deps, {
    initial: [],
  });
  const suppliers = useLoad<Supplier[]>(quiet(listSuppliers), deps, { initial: [] });
  const yields = useLoad<YieldEstimate[]>(
    quiet(() => getIngredientYieldEstimates(storeId, ingredient.id)),
    deps,
    { initial: [] },
  );

  // A save belongs to this sheet and its ingredient: once either is gone its answer refreshes the
  // lists but closes nothing; its refusal is still told, naming the ingredient.
  const sheet = useBinding(`${storeId}|${ingredient.id}`, movementRefusal(mode, ingredient.name));
  // One key for the sheet's movement, kept across its retries.
  const movement = useIntent("stock", `${storeId}|${ingredient.id}`);
  const pending = inFlight.has(ingredient.id);
  const save = useAction(
    async () => {
      if (inFlight.has(ingredient.id)) return false;
      const plan = planMovement(mode, {
        storeId,
        ingredientId: ingredient.id,
        quantityText,
        unit,
        costMode,
        costText,
        supplierId,
        noteText,
        reasonText,
      });
      if ("refused" in plan) {
        Alert.alert(plan.refused.title, plan.refused.message);
        return false;
      }
      await inFlight.track(ingredient.id, () =>
        movement.send(plan, (key) => {
          if (plan.mode === "restock") return restockIngredient(plan.body, key);
          if (plan.mode === "loss") return declareLoss(plan.body, key);
          if (plan.mode === "adjust") return adjustStock(plan.body, key);
          return produceIngredient(plan.body, key);
        }),
      );
      onSaved();
      return true;
    },
    sheet,
    {
      done: (saved) => {
        if (saved) onClose();
      },
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, MOVEMENT_FAILURE[mode])),
    },
  );

  const estimate = yieldText(yields.data);
  const showCurrent = (mode === "adjust" || mode === "produce") && ingredient.currentQuantity !== undefined;

  return (
    <Sheet title={ingredient.name} onClose={onClose} testID="stock-sheet">
      <ScrollView contentContainerStyle={styles.body} keyboardShouldPersistTaps="handled">
        <RadioGroup label="Mouvement" style={styles.modes}>
          {modes.map((m) => (
            <ModeButton
              key={m}
              label={MOVEMENT_MODE_LABELS[m]}
              chosen={m === mode}
              onPress={() => setMode(m)}
            />
          ))}
        </RadioGroup>
        {showCurrent ? (
          <Text style={styles.current}>
            Stock actuel : {formatStockQuantity(ingredient.currentQuantity ?? 0, ingredient.currentUnit)}
          </Text>
        ) : null}
        {estimate ? <Text style={styles.estimate}>{estimate}</Text> : null}

        <Text style={styles.title}>{QUANTITY_TITLES[mode]}</Text>
        <View style={stockStyles.chips}>
          <NumberInput
            label={QUANTITY_TITLES[mode]}
            value={quantityText}
            onChange={setQuantityText}
            placeholder="Quantité"
            testID="stock-quantity"
          />
          <UnitChips units={familyUnits} value={unit} onChange={setUnit} />
        </View>

        {mode === "restock" ? (
          <>
            <Text style={styles.title}>Coût (optionnel)</Text>
            <RadioGroup label="Coût (optionnel)" style={stockStyles.chips}>
              <ModeButton
                label="Prix total"
                chosen={costMode === "total"}
                onPress={() => setCostMode("total")}
              />
              <ModeButton
                label={`Prix / ${unit || "unité"}`}
                chosen={costMode === "unit"}
                onPress={() => setCostMode("unit")}
              />
            </RadioGroup>
            <View style={styles.gapTop}>
              <NumberInput
                label="Coût"
                value={costText}
                onChange={setCostText}
                placeholder={costMode === "total" ? "Ex : 40000" : "Ex : 2000"}
                testID="stock-cost"
              />
            </View>
            <Text style={styles.title}>Fournisseur (optionnel)</Text>
            {suppliers.data.length === 0 ? (
              <Text style={stockStyles.muted}>Aucun fournisseur configuré.</Text>
            ) : (
              <RadioGroup label="Fournisseur (optionnel)" style={stockStyles.chips}>
                <ChoiceChip label="Aucun" chosen={supplierId === null} onPress={() => setSupplierId(null)} />
                {suppliers.data.map((s) => (
                  <ChoiceChip
                    key={s.id}
                    label={s.name}
                    chosen={supplierId === s.id}
                    onPress={() => setSupplierId(s.id)}
                  />
                ))}
              </RadioGroup>
            )}
          </>
        ) : null}

        {mode === "loss" ? (
          <>
            <Text style={styles.title}>Motif de la perte</Text>
            <TextInput
              accessibilityLabel="Motif de la perte"
              value={reasonText}
              onChangeText={setReasonText}
              multiline
              placeholder="Ex : péremption, casse, erreur de préparation…"
              placeholderTextColor={STOCK_COLORS.faint}
              style={[stockStyles.input, stockStyles.multiline]}
            />
          </>
        ) : (
          <>
            <Text style={styles.title}>Note (optionnel)</Text>
            <TextInput
              accessibilityLabel="Note"
              value={noteText}
              onChangeText={setNoteText}
              multiline
              placeholder={NOTE_PLACEHOLDERS[mode]}
              placeholderTextColor={STOCK_COLORS.faint}
              style={[stockStyles.input, stockStyles.multiline]}
            />
          </>
        )}

        <View style={styles.gapTop}>
          <BusyButton
            label={SAVE_LABELS[mode]}
            onPress={() => void save.run()}
            busy={save.busy || pending}
            color={SAVE_COLOURS[mode]}
            testID="stock-save"
          />
        </View>

        <Text style={[styles.title, styles.history]}>Historique</Text>
        <ListState
          load={movements}
          empty={movements.data.length === 0}
          emptyText={<Text style={stockStyles.muted}>Aucun mouvement pour cet ingrédient.</Text>}
          failure="Historique indisponible"
          spinnerColor={STOCK_COLORS.brand}
          testID="stock-history"
        >
          {movements.data.map((m) => (
            <MovementRow key={m.id} movement={m} />
          ))}
        </ListState>
      </ScrollView>
    </Sheet>
  );
}

function ModeButton({ label, chosen, onPress }: { label: string; chosen: boolean; onPress: () => void }) {
  const option = useChoiceProps();
  return (
    <Pressable {...option(chosen)} onPress={onPress} style={[styles.mode, chosen && styles.modeOn]}>
      <Text style={[styles.modeText, chosen && styles.modeTextOn]}>{label}</Text>
    </Pressable>
  );
}

function MovementRow({ movement }: { movement: StockMovement }) {
  const delta = formatDelta(movement.quantityBase);
  return (
    <View style={styles.row} testID="stock-movement">
      <Text style={styles.icon}>{MOVEMENT_ICONS[movement.type] ?? "•"}</Text>
      <View style={styles.rowText}>
        <Text style={styles.rowTitle}>{MOVEMENT_LABELS[movement.type] ?? movement.type}</Text>
        <Text style={stockStyles.muted}>{movementDetail(movement)}</Text>
        {movement.note ? <Text style={styles.note}>{movement.note}</Text> : null}
      </View>
      <Text style={[styles.delta, { color: delta.gain ? STOCK_COLORS.green : STOCK_COLORS.red }]}>
        {delta.text}
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  body: { padding: 20, paddingBottom: 28 },
  modes: { flexDirection: "row", flexWrap: "wrap", gap: 8 },
  mode: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 8,
    backgroundColor: STOCK_COLORS.card,
  },
  modeOn: { backgroundColor: STOCK_COLORS.brand, borderColor: STOCK_COLORS.brand },
  modeText: { fontSize: 14, fontWeight: "600", color: STOCK_COLORS.body },
  modeTextOn: { color: STOCK_COLORS.white },
  current: { marginTop: 14, fontSize: 14, color: STOCK_COLORS.text, fontWeight: "600" },
  estimate: { marginTop: 8, fontSize: 13, color: STOCK_COLORS.muted },
  title: { marginTop: 16, marginBottom: 8, fontSize: 13, fontWeight: "700", color: STOCK_COLORS.text },
  gapTop: { marginTop: 12 },
  history: { marginTop: 24 },
  row: {
    flexDirection: "row",
    alignItems: "center",
    gap: 10,
    paddingVertical: 8,
    borderBottomWidth: 1,
    borderBottomColor: STOCK_COLORS.border,
  },
  icon: { fontSize: 20, width: 28, textAlign: "center" },
  rowText: { flex: 1, gap: 2 },
  rowTitle: { fontSize: 14, fontWeight: "700", color: STOCK_COLORS.text },
  note: { fontSize: 13, fontStyle: "italic", color: STOCK_COLORS.body },
  delta: { fontSize: 14, fontWeight: "800" },
});
