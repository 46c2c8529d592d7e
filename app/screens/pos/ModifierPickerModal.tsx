import type { ReactNode } from "react";
import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { RadioGroup } from "@/components/RadioGroup";
import {
  type CartOption,
  confirmPicker,
  displayedGroups,
  displayedOptions,
  formatMoney,
  type PickerSelection,
  pickerPrice,
  requiredSelectionMessage,
  toggleOption,
} from "@/models/cart";
import type { MenuItem } from "@/models/catalogue";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { POS_COLORS, Sheet, SheetButton } from "./Sheet";

/** Chooses the options of one article; "Ajouter" adds it with them, "✕" adds nothing. */
export function ModifierPickerModal(props: {
  item: MenuItem;
  onAdd: (options: CartOption[]) => void;
  onClose: () => void;
}) {
  const { item } = props;
  const [selection, setSelection] = useState<PickerSelection>({});
  const price = pickerPrice(item, selection);

  const add = () => {
    const result = confirmPicker(item, selection);
    if (!result.ok) {
      Alert.alert("Sélection requise", requiredSelectionMessage(result.missingGroup));
      return;
    }
    props.onAdd(result.options);
  };

  return (
    <Sheet
      title={item.name}
      subtitle={formatMoney(price)}
      onClose={props.onClose}
      testID="modifier-picker"
      footer={<SheetButton label={`Ajouter  ·  ${formatMoney(price)}`} onPress={add} testID="picker-add" />}
    >
      <ScrollView contentContainerStyle={styles.content}>
        {displayedGroups(item).map(({ modifierGroup: group }) => {
          const chosen = selection[group.id] ?? [];
          return (
            <View key={group.id} style={styles.group}>
              <View style={styles.groupHead}>
                <Text style={styles.groupName}>{group.name}</Text>
                <Text style={[styles.hint, group.required && styles.required]}>
                  {group.required ? "Requis" : "Optionnel"}
                  {group.multiSelect ? " · plusieurs" : ""}
                </Text>
              </View>
              <OptionList group={group}>
                {displayedOptions(group).map((option) => {
                  const selected = chosen.includes(option.id);
                  return (
                    <Pressable
                      key={option.id}
                      accessibilityRole={group.multiSelect ? "checkbox" : "radio"}
                      accessibilityState={{ checked: selected }}
                      accessibilityLabel={option.name}
                      onPress={() => setSelection((current) => toggleOption(current, group, option.id))}
                      style={[styles.option, selected && styles.optionSelected]}
                    >
                      <Text style={styles.optionName}>{option.name}</Text>
                      {option.priceAdjustment !== 0 ? (
                        <Text style={styles.adjustment}>+{formatMoney(option.priceAdjustment)}</Text>
                      ) : null}
                      <View style={[styles.box, selected && styles.boxSelected]}>
                        <Text style={styles.tick}>{selected ? "✓" : ""}</Text>
                      </View>
                    </Pressable>
                  );
                })}
              </OptionList>
            </View>
          );
        })}
      </ScrollView>
    </Sheet>
  );
}

/** A one-of group's options are a radio group named by the group; a group of several, a plain list. */
function OptionList(props: { group: { name: string; multiSelect?: boolean }; children: ReactNode }) {
  if (props.group.multiSelect) return <View style={styles.options}>{props.children}</View>;
  return (
    <RadioGroup label={props.group.name} style={styles.options}>
      {props.children}
    </RadioGroup>
  );
}

const styles = StyleSheet.create({
  content: { padding: 16, gap: 16 },
  group: { gap: 8 },
  options: { gap: 8 },
  groupHead: { flexDirection: "row", alignItems: "baseline", gap: 8 },
  groupName: { fontSize: 16, fontWeight: "700", color: POS_COLORS.text },
  hint: { fontSize: 12, color: POS_COLORS.muted },
  required: { color: POS_COLORS.red, fontWeight: "600" },
  option: {
    flexDirection: "row",
    alignItems: "center",
    gap: 10,
    paddingVertical: 10,
    paddingHorizontal: 12,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
  },
  optionSelected: { borderColor: POS_COLORS.brand, backgroundColor: POS_COLORS.pale },
  optionName: { flex: 1, fontSize: 15, color: POS_COLORS.text },
  adjustment: { fontSize: 14, color: POS_COLORS.muted },
  box: {
    width: 24,
    height: 24,
    borderRadius: 6,
    borderWidth: 2,
    borderColor: POS_COLORS.border,
    alignItems: "center",
    justifyContent: "center",
  },
  boxSelected: { borderColor: POS_COLORS.brand, backgroundColor: POS_COLORS.brand },
  tick: { color: colors.onTint, fontSize: 14, fontWeight: "700" },
});
