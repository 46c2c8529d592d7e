/** "Prix & disponibilité par magasin": each reachable store's own price and availability for the article. */
import { Pressable, StyleSheet, Switch, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import {
  availabilityLabel,
  EMPTY_DRAFT,
  globalPriceHint,
  type StoreDrafts,
  type StoreOverrideDraft,
} from "@/models/menuEditor";
import type { Store } from "@/models/store";
import { colors } from "@/theme/colors";
import { MENU_RED } from "./menuParts";

export const OVERRIDES_FAILED_HINT =
  "Impossible de charger les prix par magasin : ils ne seront pas modifiés.";

export function StoreOverridesSection(props: {
  stores: Store[];
  drafts: StoreDrafts;
  onChange: (storeId: string, draft: StoreOverrideDraft) => void;
  loading: boolean;
  failed: boolean;
  priceText: string;
}) {
  const { stores, drafts, onChange } = props;
  return (
    <View style={styles.block} testID="store-overrides">
      <Text style={styles.title}>Prix & disponibilité par magasin</Text>
      <Text style={styles.hint}>
        {`Laissez vide pour utiliser le prix global (${globalPriceHint(props.priceText)} Ar) — enregistré avec le bouton "Enregistrer" ci-dessous`}
      </Text>
      {props.failed ? (
        <Text style={styles.failed} numberOfLines={1} testID="store-overrides-failed">
          {OVERRIDES_FAILED_HINT}
        </Text>
      ) : null}
      {props.loading || props.failed
        ? null
        : stores.map((store) => {
            const draft = drafts[store.id] ?? EMPTY_DRAFT;
            return (
              <View key={store.id} style={styles.row} testID={`store-row-${store.name}`}>
                <Text style={styles.name} numberOfLines={1}>
                  {store.name}
                </Text>
                <FieldInput
                  accessibilityLabel={`Prix ${store.name}`}
                  value={draft.price}
                  onChangeText={(price) => onChange(store.id, { ...draft, price })}
                  placeholder="Prix (Ar)"
                  placeholderTextColor={colors.palette.gray400}
                  keyboardType="decimal-pad"
                  style={styles.input}
                />
                <View style={styles.availability}>
                  <Text style={styles.state}>{availabilityLabel(draft.isAvailable)}</Text>
                  <Switch
                    accessibilityLabel={`Disponible ${store.name}`}
                    value={draft.isAvailable !== false}
                    onValueChange={(isAvailable) => onChange(store.id, { ...draft, isAvailable })}
                    trackColor={{ false: colors.palette.gray500, true: MENU_RED }}
                    thumbColor={colors.palette.white}
                  />
                </View>
                <Pressable
                  accessibilityRole="button"
                  accessibilityLabel={`Global ${store.name}`}
                  accessibilityState={{ disabled: draft.isAvailable === null }}
                  disabled={draft.isAvailable === null}
                  onPress={() => onChange(store.id, { ...draft, isAvailable: null })}
                  style={[styles.global, draft.isAvailable === null && styles.globalOff]}
                >
                  <Text style={styles.globalText}>Global</Text>
                </Pressable>
              </View>
            );
          })}
    </View>
  );
}

const styles = StyleSheet.create({
  block: {
    backgroundColor: colors.palette.gray800,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: colors.palette.gray700,
    padding: 14,
    gap: 10,
  },
  title: { fontSize: 15, fontWeight: "700", color: colors.palette.white },
  hint: { fontSize: 12, color: colors.palette.gray300 },
  failed: { fontSize: 12, color: colors.palette.red200 },
  row: { flexDirection: "row", alignItems: "center", gap: 10 },
  name: { flex: 1, minWidth: 0, fontSize: 14, fontWeight: "600", color: colors.palette.white },
  input: {
    width: 140,
    borderWidth: 1,
    borderColor: colors.palette.gray500,
    borderRadius: 8,
    paddingHorizontal: 10,
    paddingVertical: 7,
    fontSize: 14,
    color: colors.palette.gray900,
    backgroundColor: colors.palette.white,
  },
  availability: { alignItems: "center", width: 64, gap: 2 },
  state: { fontSize: 11, color: colors.palette.gray300, fontWeight: "600" },
  global: {
    borderWidth: 1,
    borderColor: colors.palette.gray400,
    borderRadius: 6,
    paddingHorizontal: 8,
    paddingVertical: 5,
  },
  globalOff: { opacity: 0.4 },
  globalText: { fontSize: 12, color: colors.palette.white, fontWeight: "600" },
});
