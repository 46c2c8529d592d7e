import { useState, useSyncExternalStore } from "react";
import { Pressable, ScrollView, Text, type TextStyle, View, type ViewStyle } from "react-native";
import { colors } from "@/theme/colors";
import { typography } from "@/theme/typography";
import { dismissTicketText, getTicketText, subscribeTicketText } from "@/utils/ticketTextSheet";
import { Dialog } from "./Dialog";

/** Copies a text to the clipboard; the old selection-and-copy way where the clipboard API is missing. */
export async function copyText(text: string): Promise<boolean> {
  try {
    const clipboard = globalThis.navigator?.clipboard;
    if (clipboard?.writeText) {
      await clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall back below
  }
  if (typeof document === "undefined") return false;
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand("copy");
  } catch {
    copied = false;
  }
  area.remove();
  return copied;
}

/** Shows a ticket's text, to be copied and handed over, when the till has neither printer nor share sheet. */
export function TicketTextSheet() {
  const sheet = useSyncExternalStore(subscribeTicketText, getTicketText, getTicketText);
  const [copied, setCopied] = useState<number | null>(null);
  if (!sheet) return null;

  const copy = async () => {
    if (await copyText(sheet.text)) setCopied(sheet.id);
  };

  return (
    <Dialog key={sheet.id} visible transparent animationType="fade" onRequestClose={dismissTicketText}>
      <View style={$backdrop}>
        <View style={$box} accessibilityRole="summary" testID="ticket-text-sheet">
          <Text accessibilityRole="header" style={$title}>
            {sheet.title}
          </Text>
          <ScrollView style={$paper} contentContainerStyle={$paperContent}>
            <Text selectable style={$ticket}>
              {sheet.text}
            </Text>
          </ScrollView>
          <View style={$row}>
            <Pressable accessibilityRole="button" onPress={copy} style={$button}>
              <Text style={$primary}>{copied === sheet.id ? "Copié ✓" : "Copier"}</Text>
            </Pressable>
            <Pressable accessibilityRole="button" onPress={dismissTicketText} style={$button}>
              <Text style={$secondary}>Fermer</Text>
            </Pressable>
          </View>
        </View>
      </View>
    </Dialog>
  );
}

const $backdrop: ViewStyle = {
  flex: 1,
  backgroundColor: colors.palette.black45,
  padding: 24,
  justifyContent: "center",
  alignItems: "center",
};
const $box: ViewStyle = {
  width: "100%",
  maxWidth: 420,
  maxHeight: "90%",
  backgroundColor: colors.card,
  borderRadius: 14,
  padding: 20,
};
const $title: TextStyle = {
  fontFamily: typography.primary.bold,
  fontSize: 16,
  fontWeight: "bold",
  color: colors.heading,
  marginBottom: 12,
};
const $paper: ViewStyle = {
  flexShrink: 1,
  backgroundColor: colors.page,
  borderRadius: 10,
  borderWidth: 1,
  borderColor: colors.line,
};
const $paperContent: ViewStyle = { padding: 12 };
const $ticket: TextStyle = { fontFamily: "monospace", fontSize: 13, lineHeight: 18, color: colors.heading };
const $row: ViewStyle = { marginTop: 16, flexDirection: "row", justifyContent: "flex-end", gap: 16 };
const $button: ViewStyle = { paddingVertical: 6, paddingHorizontal: 4 };
const $primary: TextStyle = { fontSize: 14, fontWeight: "600", color: colors.tint };
const $secondary: TextStyle = { fontSize: 14, fontWeight: "500", color: colors.muted };
