/** The left column of the tables screen: the waiting queue and the reservations of the shown day. */
import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import type { TablePlanResult } from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import { type LoadState, useWriteBusy } from "@/queries/core";
import { tableWrites } from "@/queries/tables";
import { Alert } from "@/utils/Alert";
import { type KeptDraft, useDraft, useDraftValue } from "@/utils/formDraft";
import {
  EMPTY_QUEUE_FORM,
  QueueFormSheet,
  type QueueFormState,
  ReservationFormSheet,
  type ReservationFormState,
} from "./PartyForms";
import { QueueRow, ReservationRow } from "./QueueRows";
import type { TablesScreenContext } from "./TablesScreen";
import {
  columnRows,
  fieldDateText,
  type LeftTab,
  laterDate,
  shiftShownDate,
  shownDateLabel,
} from "./tablesRules";
import { ActionButton, T } from "./tablesUi";

interface ColumnProps {
  ctx: TablesScreenContext;
  now: number;
  today: string;
  shownDate: string;
  setShownDate: (date: string) => void;
  tables: Table[];
  freeTables: Table[];
  queue: QueueEntry[];
  reservations: Reservation[];
  /** The loads of the queue and the bookings shown, as one. */
  lists: Pick<LoadState<unknown>, "error" | "loading" | "reload">;
  plan: TablePlanResult;
  bottomInset: number;
}

const TAB_TITLES: Record<LeftTab, string> = {
  all: "File & réservations",
  queue: "File d'attente",
  reservations: "Réservations",
};

export function QueueColumn(props: ColumnProps) {
  const { ctx, now, today, shownDate, setShownDate, queue, reservations, plan } = props;
  const [tab, setTab] = useState<LeftTab>("all");
  // What was typed in each form is kept in the session's store under its store, so a form closed
  // and opened again, or the screen left and come back to, shows it while its write runs and since.
  const queueDraft = useDraft<QueueFormState>(["queueEntry", "new", ctx.storeId], EMPTY_QUEUE_FORM);
  const [queueForm, setQueueForm] = useForm(queueDraft);
  const [queueFormOpen, setQueueFormOpen] = useState(false);
  const resDraft = useDraft<ReservationFormState>(["reservation", "new", ctx.storeId], {
    ...EMPTY_QUEUE_FORM,
    date: fieldDateText(today),
    time: "",
  });
  const [resForm, setResForm] = useForm(resDraft);
  const [resFormOpen, setResFormOpen] = useState(false);
  // A booking being sent keeps the day it was sent for.
  const booking = useWriteBusy(tableWrites.book(ctx.storeId));

  const shownIsToday = shownDate === today;
  const rows = columnRows(tab, shownIsToday, queue, reservations, plan);

  const openAdd = () =>
    Alert.alert("Ajouter", "", [
      { text: "Annuler", style: "cancel" },
      { text: "File d'attente", onPress: () => setQueueFormOpen(true) },
      {
        text: "Réservation",
        onPress: () => {
          if (!booking) setResForm((f) => ({ ...f, date: fieldDateText(laterDate(shownDate, today)) }));
          setResFormOpen(true);
        },
      },
    ]);

  const queueCount = queue.length;
  return (
    <View style={styles.column} testID="queue-column">
      <View style={styles.tabs} accessibilityRole="tablist">
        {(["all", "queue", "reservations"] as const).map((t) => {
          const label =
            t === "all" ? "Tout" : t === "queue" ? `File${queueCount > 0 ? ` (${queueCount})` : ""}` : "Résa";
          const active = tab === t;
          return (
            <Pressable
              key={t}
              accessibilityRole="tab"
              accessibilityState={{ selected: active }}
              onPress={() => setTab(t)}
              style={[styles.tab, active && styles.tabActive]}
            >
              <Text style={[styles.tabText, active && styles.tabTextActive]}>{label}</Text>
            </Pressable>
          );
        })}
      </View>
      <View style={styles.header}>
        <Text style={styles.headerTitle}>{TAB_TITLES[tab]}</Text>
        <ActionButton label="+ Ajouter" color={T.dark} small onPress={openAdd} testID="queue-add" />
      </View>
      <View style={styles.dateBar}>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Jour précédent"
          onPress={() => setShownDate(shiftShownDate(shownDate, -1))}
        >
          <Text style={styles.arrow}>◀</Text>
        </Pressable>
        <Pressable accessibilityRole="button" onPress={() => setShownDate(today)}>
          <Text style={styles.dateText}>
            {shownDateLabel(shownDate)}
            {shownIsToday ? " (aujourd'hui)" : ""}
          </Text>
        </Pressable>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Jour suivant"
          onPress={() => setShownDate(shiftShownDate(shownDate, 1))}
        >
          <Text style={styles.arrow}>▶</Text>
        </Pressable>
      </View>
      <ScrollView contentContainerStyle={{ paddingBottom: props.bottomInset }}>
        <ListState
          load={props.lists}
          empty={rows.length === 0}
          emptyText={
            <Text style={styles.empty}>
              {shownIsToday ? "Personne en attente ni de réservation." : "Aucune réservation ce jour-là."}
            </Text>
          }
          spinnerColor={T.accent}
          failureStyle={styles.failure}
          testID="queue-lists"
        />
        {rows.map((row) =>
          row.kind === "queue" ? (
            <QueueRow
              key={`q-${row.entry.id}`}
              ctx={ctx}
              entry={row.entry}
              position={row.position}
              assignment={row.assignment}
              now={now}
              freeTables={props.freeTables}
            />
          ) : (
            <ReservationRow
              key={`r-${row.reservation.id}`}
              ctx={ctx}
              reservation={row.reservation}
              assignment={row.assignment}
              freeTables={props.freeTables}
            />
          ),
        )}
      </ScrollView>

      {queueFormOpen ? (
        <QueueFormSheet
          ctx={ctx}
          form={queueForm}
          setForm={setQueueForm}
          onClose={() => setQueueFormOpen(false)}
        />
      ) : null}

      {resFormOpen ? (
        <ReservationFormSheet
          ctx={ctx}
          form={resForm}
          setForm={setResForm}
          onClose={() => setResFormOpen(false)}
          today={today}
          todaysReservations={shownIsToday ? reservations : null}
          tables={props.tables}
          queue={queue}
        />
      ) : null}
    </View>
  );
}

/** A kept draft as the forms take it: the form shown, and a change made from it. */
function useForm<T extends object>(draft: KeptDraft<T>): [T, (next: (form: T) => T) => void] {
  const form = useDraftValue(draft, (typed) => typed);
  return [form, (next) => draft.set(next(draft.get()))];
}

const styles = StyleSheet.create({
  failure: { margin: 8 },
  column: { width: 340, backgroundColor: T.white, borderRightWidth: 1, borderRightColor: T.line },
  tabs: { flexDirection: "row", borderBottomWidth: 1, borderBottomColor: T.line },
  tab: {
    flex: 1,
    paddingVertical: 10,
    alignItems: "center",
    borderBottomWidth: 2,
    borderBottomColor: "transparent",
  },
  tabActive: { borderBottomColor: T.accent },
  tabText: { color: T.muted, fontWeight: "600" },
  tabTextActive: { color: T.accent },
  header: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 12,
    paddingTop: 12,
  },
  headerTitle: { fontSize: 16, fontWeight: "700", color: T.text },
  dateBar: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 12,
    paddingVertical: 10,
    borderBottomWidth: 1,
    borderBottomColor: T.line,
  },
  arrow: { fontSize: 16, color: T.body, paddingHorizontal: 8 },
  dateText: { fontSize: 14, fontWeight: "600", color: T.text },
  empty: { color: T.muted, padding: 16, textAlign: "center" },
});
