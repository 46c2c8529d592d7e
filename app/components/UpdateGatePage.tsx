import { StyleSheet, View } from "react-native";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useBrandName } from "@/utils/brand";
import { OPEN_FAILED_TEXT, openOutsideAddress } from "@/utils/openOutside";
import type { UpdateOffer } from "@/utils/updateCheck";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { Text } from "./Text";

const TINT = colors.palette.primary500;

/** The page that covers the window while a newer version waits to be downloaded. */
export function UpdateGatePage({ offer }: { offer: UpdateOffer }) {
  const brand = useBrandName();
  return (
    <Dialog visible transparent={false} animationType="fade" onRequestClose={() => {}}>
      <View style={styles.page} testID="update-gate">
        <View style={styles.column}>
          <Text style={styles.rocket} text="🚀" />
          <Text preset="heading" style={styles.heading} text="Mise à jour disponible" />
          <Text
            style={styles.body}
            text={`Une nouvelle version de ${brand} (${offer.version}) est disponible. Vous devez la télécharger pour continuer à utiliser l'application.`}
          />
          <Button
            preset="reversed"
            testID="update-gate-download"
            text="Mettre à jour maintenant"
            style={styles.button}
            textStyle={styles.buttonText}
            onPress={async () => {
              if (!(await openOutsideAddress(offer.downloadUrl))) Alert.alert(brand, OPEN_FAILED_TEXT);
            }}
          />
        </View>
      </View>
    </Dialog>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: TINT, alignItems: "center", justifyContent: "center", padding: 28 },
  column: { width: "100%", maxWidth: 420, alignItems: "center" },
  rocket: { fontSize: 40, marginBottom: 16 },
  heading: { color: colors.palette.white, textAlign: "center", marginBottom: 12 },
  body: {
    color: colors.palette.white,
    textAlign: "center",
    fontSize: 14,
    lineHeight: 20,
    opacity: 0.92,
    marginBottom: 28,
  },
  button: { backgroundColor: colors.palette.white, alignSelf: "stretch" },
  buttonText: { color: TINT },
});
