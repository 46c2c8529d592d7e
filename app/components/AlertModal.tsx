import { Pressable, Text, type TextStyle, useWindowDimensions, View, type ViewStyle } from "react-native";
import { colors } from "@/theme/colors";
import { typography } from "@/theme/typography";
import { type AlertButton, type AlertRecord, dismissAlert } from "@/utils/Alert";
import { Dialog } from "./Dialog";
import { ScrollArea } from "./ScrollArea";

/** Draws an alert as a modal box above everything, sheets opened after it included. */
export function AlertModal({ alert }: { alert: AlertRecord }) {
  const { height } = useWindowDimensions();

  const stacked = alert.buttons.length >= 3;
  return (
    <Dialog visible transparent topmost animationType="fade" onRequestClose={() => dismissAlert()}>
      <View style={$backdrop}>
        <View style={[$box, height > 0 && { maxHeight: height * 0.85 }]} accessibilityRole="alert">
          <ScrollArea style={$body} contentContainerStyle={$bodyContent}>
            <Text accessibilityRole="header" style={$title}>
              {alert.title}
            </Text>
            {!!alert.message && <Text style={$message}>{alert.message}</Text>}
          </ScrollArea>
          <View style={stacked ? $column : $row}>
            {alert.buttons.map((button, index) => (
              <AlertHostButton
                // biome-ignore lint/suspicious/noArrayIndexKey: buttons have no identity of their own
                key={index}
                button={button}
                stacked={stacked}
              />
            ))}
          </View>
        </View>
      </View>
    </Dialog>
  );
}

function AlertHostButton({ button, stacked }: { button: AlertButton; stacked: boolean }) {
  const style = button.style ?? "default";
  return (
    <Pressable
      accessibilityRole="button"
      onPress={() => dismissAlert(button)}
      style={stacked ? $stackedButton : $inlineButton}
    >
      <Text numberOfLines={2} style={[$buttonText, $buttonTextStyles[style]]}>
        {button.text ?? "OK"}
      </Text>
    </Pressable>
  );
}

const $backdrop: ViewStyle = {
  flex: 1,
  backgroundColor: "rgba(0,0,0,0.45)",
  padding: 24,
  justifyContent: "center",
  alignItems: "center",
};

const $box: ViewStyle = {
  width: "100%",
  maxWidth: 380,
  backgroundColor: colors.card,
  borderRadius: 14,
  padding: 20,
};

const $body: ViewStyle = { flexGrow: 0, flexShrink: 1 };
const $bodyContent: ViewStyle = { flexGrow: 0 };
const $font: TextStyle = { fontFamily: typography.primary.normal };
const $title: TextStyle = {
  ...$font,
  fontSize: 16,
  fontWeight: "bold",
  color: colors.heading,
  marginBottom: 6,
};
const $message: TextStyle = { ...$font, fontSize: 14, lineHeight: 20, color: colors.body };

const $row: ViewStyle = {
  marginTop: 20,
  flexDirection: "row",
  flexWrap: "wrap",
  justifyContent: "flex-end",
  gap: 16,
};
const $column: ViewStyle = { marginTop: 20, flexDirection: "column", gap: 8 };

const $inlineButton: ViewStyle = { paddingVertical: 6, paddingHorizontal: 4 };
const $stackedButton: ViewStyle = {
  width: "100%",
  alignItems: "center",
  padding: 12,
  borderRadius: 8,
  backgroundColor: colors.page,
};

const $buttonText: TextStyle = { ...$font, fontSize: 14, textAlign: "center" };
const $buttonTextStyles: Record<NonNullable<AlertButton["style"]>, TextStyle> = {
  default: { fontWeight: "600", color: colors.tint },
  cancel: { fontWeight: "500", color: colors.muted },
  destructive: { fontWeight: "bold", color: colors.loss },
};
