/**
 * The one way a list or a figure shows its load: a spinner while the first answer is awaited, its
 * failure with "Réessayer" (never an empty list or a count of nothing), its empty text, or itself;
 * the data kept through a failed refetch is shown under its failure.
 */
import type { ReactNode } from "react";
import {
  ActivityIndicator,
  Pressable,
  type StyleProp,
  StyleSheet,
  Text,
  View,
  type ViewStyle,
} from "react-native";
import type { LoadState } from "@/queries/core/loadState";
import { colors } from "@/theme/colors";

export interface ListStateProps {
  /** The load the list shows (`useServerLoad`). */
  load: Pick<LoadState<unknown>, "error" | "loading" | "reload">;
  /** True when nothing is there to show. */
  empty: boolean;
  /** What an empty answer reads (a text, or nothing for a list that says nothing when empty). */
  emptyText?: ReactNode;
  /**
   * What a failure is about, before the failure's own text ("Recherche impossible"); the failure's
   * text alone when absent.
   */
  failure?: string;
  /**
   * No longer changes anything: what there is to show is always shown with the failure (a failed
   * refetch keeps its key's data). Left for the screens that still pass it.
   */
  keepOnFailure?: boolean;
  spinnerColor?: string;
  /** Where the failure stands in its screen (the inset of the content it replaces). */
  failureStyle?: StyleProp<ViewStyle>;
  testID?: string;
  children?: ReactNode;
}

export function ListState(props: ListStateProps) {
  const { load, empty } = props;
  const testID = props.testID ?? "list-state";
  const failure =
    load.error === null ? null : (
      <View
        style={[styles.failure, props.failureStyle]}
        accessibilityRole="alert"
        testID={`${testID}-failure`}
      >
        <Text
          style={styles.failureText}
        >{`⚠️ ${props.failure ? `${props.failure} : ${load.error}` : load.error}`}</Text>
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ disabled: load.loading, busy: load.loading }}
          disabled={load.loading}
          onPress={load.reload}
          style={[styles.retry, load.loading && styles.dimmed]}
          testID={`${testID}-retry`}
        >
          {load.loading ? (
            <ActivityIndicator accessibilityLabel="En cours" color={colors.error} />
          ) : (
            <Text style={styles.retryText}>Réessayer</Text>
          )}
        </Pressable>
      </View>
    );
  // What there is to show stays, and stays mounted, when a failure comes or goes: the band stands
  // before it in its own place, so the forms under it keep what was typed.
  let body: ReactNode = null;
  if (!empty) body = props.children;
  else if (failure === null && load.loading)
    body = (
      <ActivityIndicator
        accessibilityLabel="En cours"
        color={props.spinnerColor ?? colors.tint}
        style={styles.spinner}
        testID={testID}
      />
    );
  else if (failure === null && props.emptyText) body = wrapText(props.emptyText);
  return (
    <>
      {failure}
      {body}
    </>
  );
}

function wrapText(content: ReactNode): ReactNode {
  return typeof content === "string" ? <Text style={styles.empty}>{content}</Text> : content;
}

const styles = StyleSheet.create({
  failure: {
    gap: 10,
    padding: 14,
    borderRadius: 12,
    backgroundColor: colors.errorBackground,
    alignItems: "center",
  },
  failureText: { color: colors.error, fontSize: 15, fontWeight: "600", textAlign: "center" },
  retry: {
    minHeight: 40,
    paddingHorizontal: 18,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: colors.error,
    backgroundColor: colors.card,
    alignItems: "center",
    justifyContent: "center",
  },
  retryText: { color: colors.error, fontWeight: "700", fontSize: 15 },
  dimmed: { opacity: 0.6 },
  spinner: { marginVertical: 24 },
  empty: { color: colors.muted, fontSize: 15, textAlign: "center", marginVertical: 16 },
});
