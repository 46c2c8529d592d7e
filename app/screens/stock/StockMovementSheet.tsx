/** The sheet of one ingredient: restock, loss, adjustment or production, and its history. */
import { useRef } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { RadioGroup, useChoiceProps } from "@/components/RadioGroup";
import { useBinding } from "@/hooks";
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
  type MovementInput,
  type MovementMode,
  movementModes,
  movementRefusal,
  planMovement,
  type SheetIngredient,
} from "@/models/stockMovement";
import {
  errorText,
  useAction,
  useIntent,
  useServerLoad,
  useSessionClient,
  type WriteKey,
} from "@/queries/core";
import { movementsQuery, stockWrites, suppliersQuery, yieldsQuery } from "@/queries/stock";
import { Sheet } from "@/screens/pos/Sheet";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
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

/** What a movement recorded, in the user's words, once read back after its answer was lost. */
const RECORDED_TEXTS: Record<MovementMode, (name: string) => string> = {
  restock: (name) => `Le réapprovisionnement de ${name} est enregistré.`,
  loss: (name) => `La perte de ${name} est enregistrée.`,
  adjust: (name) => `L'ajustement de ${name} est enregistré.`,
  produce: (name) => `La production de ${name} est enregistrée.`,
};

/** What the sheet's form holds: the movement chosen and what is typed for it. */
type MovementForm = Omit<MovementInput, "storeId" | "ingredientId"> & { mode: MovementMode };

export function StockMovementSheet({
  storeId,
  ingredient,
  units,
  isAdmin,
  onClose,
  onSaved,
}: {
  storeId: string;
  ingredient: SheetIngredient;
  units: UnitDefinitions | null;
  isAdmin: boolean;
  onClose: () => void;
  /** A movement was written (the lists are stale); the sheet closes itself when it is still open. */
  onSaved: () => void;
}) {
  const modes = movementModes(isAdmin, ingredient.hasRecipe);
  const familyUnits = unitsOf(units, ingredient.unitFamily);
  // What is typed is kept in the session's store under the ingredient's movement, like its run: a
  // sheet closed and opened again while a movement is on its way shows the movement being sent.
  const draft = useDraft<MovementForm>(["stock", storeId, ingredient.id, "movement", "form"], {
    mode: "restock",
    quantityText: "",
    unit: lastUnit(units, ingredient.unitFamily),
    costMode: "total",
    costText: "",
    supplierId: ingredient.defaultSupplierId ?? null,
    noteText: "",
    reasonText: "",
  });
  const form = useDraftValue(draft, (typed) => typed);
  const { mode, quantityText, costMode, costText, supplierId, noteText, reasonText } = form;
  // A form first opened before the units were known takes the family's last unit once they are.
  const unitNow = (typed: MovementForm) => typed.unit || lastUnit(units, ingredient.unitFamily);
  const unit = unitNow(form);
  const edit = (patch: Partial<MovementForm>) => draft.set(patch);

  const movements = useServerLoad(movementsQuery(storeId, ingredient.id), { initial: [] as StockMovement[] });
  const suppliers = useServerLoad(suppliersQuery, { initial: [] as Supplier[], keepData: true });
  const yields = useServerLoad(yieldsQuery(storeId, ingredient.id), { initial: [] as YieldEstimate[] });
  const client = useSessionClient();

  // A save belongs to this sheet and its ingredient: once either is gone its answer refreshes the
  // lists but closes nothing; its refusal is still told, naming the ingredient.
  const sheet = useBinding(`${storeId}|${ingredient.id}`, movementRefusal(mode, ingredient.name));
  // The sheet's movement is the ingredient's, in its store: its run and its intent are kept in the
  // session under that key, so a sheet closed and opened again finds them (busy, or the key of a
  // movement whose answer was lost, read back before anything is sent again).
  const movementKey: WriteKey = ["stock", storeId, ingredient.id, "movement"];
  const modeSent = useRef(mode);
  const movement = useIntent(movementKey, {
    recorded: (_answer, kept) => {
      const sent = kept as MovementForm;
      Alert.alert("Mouvement enregistré", RECORDED_TEXTS[sent.mode](ingredient.name));
      draft.clearSent(sent);
      onSaved();
      void client.invalidate(movementsQuery(storeId, ingredient.id).key);
    },
  });
  const save = useAction(
    async () => {
      const sent = draft.get();
      modeSent.current = sent.mode;
      const plan = planMovement(sent.mode, {
        storeId,
        ingredientId: ingredient.id,
        ...sent,
        unit: unitNow(sent),
      });
      if ("refused" in plan) {
        Alert.alert(plan.refused.title, plan.refused.message);
        return false;
      }
      let recorded = true;
      await movement.send(
        plan,
        (key) => {
          recorded = false;
          if (plan.mode === "restock") return stockWrites.restockIngredient(plan.body, key);
          if (plan.mode === "loss") return stockWrites.declareLoss(plan.body, key);
          if (plan.mode === "adjust") return stockWrites.adjustStock(plan.body, key);
          return stockWrites.produceIngredient(plan.body, key);
        },
        sent,
      );
      if (recorded) return false;
      draft.clearSent(sent);
      onSaved();
      void client.invalidate(movementsQuery(storeId, ingredient.id).key);
      return true;
    },
    sheet,
    {
      key: movementKey,
      done: (saved) => {
        if (saved) onClose();
      },
      // The refusal names the movement that was sent, whichever is chosen now.
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, MOVEMENT_FAILURE[modeSent.current])),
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
              onPress={() => edit({ mode: m })}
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
            onChange={(text) => edit({ quantityText: text })}
            placeholder="Quantité"
            testID="stock-quantity"
          />
          <UnitChips units={familyUnits} value={unit} onChange={(chosen) => edit({ unit: chosen })} />
        </View>

        {mode === "restock" ? (
          <>
            <Text style={styles.title}>Coût (optionnel)</Text>
            <RadioGroup label="Coût (optionnel)" style={stockStyles.chips}>
              <ModeButton
                label="Prix total"
                chosen={costMode === "total"}
                onPress={() => edit({ costMode: "total" })}
              />
              <ModeButton
                label={`Prix / ${unit || "unité"}`}
                chosen={costMode === "unit"}
                onPress={() => edit({ costMode: "unit" })}
              />
            </RadioGroup>
            <View style={styles.gapTop}>
              <NumberInput
                label="Coût"
                value={costText}
                onChange={(text) => edit({ costText: text })}
                placeholder={costMode === "total" ? "Ex : 40000" : "Ex : 2000"}
                testID="stock-cost"
              />
            </View>
            <Text style={styles.title}>Fournisseur (optionnel)</Text>
            <ListState
              load={suppliers}
              empty={false}
              failure="Fournisseurs indisponibles"
              spinnerColor={STOCK_COLORS.brand}
              testID="stock-suppliers"
            />
            {suppliers.error !== null && suppliers.data.length === 0 ? null : suppliers.data.length === 0 ? (
              <Text style={stockStyles.muted}>Aucun fournisseur configuré.</Text>
            ) : (
              <RadioGroup label="Fournisseur (optionnel)" style={stockStyles.chips}>
                <ChoiceChip
                  label="Aucun"
                  chosen={supplierId === null}
                  onPress={() => edit({ supplierId: null })}
                />
                {suppliers.data.map((s) => (
                  <ChoiceChip
                    key={s.id}
                    label={s.name}
                    chosen={supplierId === s.id}
                    onPress={() => edit({ supplierId: s.id })}
                  />
                ))}
              </RadioGroup>
            )}
          </>
        ) : null}

        {mode === "loss" ? (
          <>
            <Text style={styles.title}>Motif de la perte</Text>
            <FieldInput
              accessibilityLabel="Motif de la perte"
              value={reasonText}
              onChangeText={(text) => edit({ reasonText: text })}
              multiline
              placeholder="Ex : péremption, casse, erreur de préparation…"
              placeholderTextColor={STOCK_COLORS.faint}
              style={[stockStyles.input, stockStyles.multiline]}
            />
          </>
        ) : (
          <>
            <Text style={styles.title}>Note (optionnel)</Text>
            <FieldInput
              accessibilityLabel="Note"
              value={noteText}
              onChangeText={(text) => edit({ noteText: text })}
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
            busy={save.busy}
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
