/**
 * What the category and option-group editors share: the box of a new record and its form, and a
 * record's card, shown or being edited, with its save, "Annuler" and its removal.
 */
import { type ReactNode, useRef, useState } from "react";
import { Text, View } from "react-native";
import { type Binding, type Live, useBinding, useShowing } from "@/hooks";
import { ActionButton, Box, type Confirmation, menuStyles, PlainButton } from "./menuParts";

type Write = (live: Live) => Promise<unknown>;

/** The form of a new record: emptied once its creation is shown, unless something was typed since. */
export function useNewRecordForm<F>(empty: () => F) {
  const [form, setForm] = useState<F>(empty);
  const typed = useRef(form);
  typed.current = form;
  /** Empties the form after the creation of `sent`, when it still holds what was sent. */
  const emptyIfSent = (sent: F) => {
    if (typed.current === sent) setForm(empty());
  };
  return { form, setForm, emptyIfSent };
}

/** The box of a new record: its fields, then its create button. */
export function NewRecordBox(props: {
  title: string;
  testID: string;
  label: string;
  create: Write;
  on: Binding;
  writeKey: readonly [string, string, string];
  buttonTestID: string;
  children: ReactNode;
}) {
  return (
    <Box title={props.title} testID={props.testID}>
      {props.children}
      <View style={menuStyles.row}>
        <ActionButton
          label={props.label}
          kind="filled"
          action={props.create}
          on={props.on}
          writeKey={props.writeKey}
          testID={props.buttonTestID}
        />
      </View>
    </Box>
  );
}

/**
 * A card's editing, each opening its own (a late answer never closes the editing opened since): the
 * binding of its save, and of its removal.
 */
export function useCardEditing(editing: boolean, refusals: { save: string; remove: string }) {
  const editingNow = useShowing(editing);
  const box = useBinding(editingNow, refusals.save);
  const removal = box.refusing(refusals.remove);
  return { box, removal };
}

/** A shown card's name and summary, with its "Modifier". */
export function CardHeading(props: { name: string; hint: string; onEdit: () => void }) {
  return (
    <>
      <View style={menuStyles.grow}>
        <Text style={menuStyles.name}>{props.name}</Text>
        <Text style={menuStyles.hint}>{props.hint}</Text>
      </View>
      <PlainButton label="Modifier" small onPress={props.onEdit} />
    </>
  );
}

/**
 * The buttons of a card being edited: what comes before its save (`children`), its save,
 * "Annuler", and its removal, asked first. `record` is what the card writes to (`["group", id]`).
 */
export function EditingButtons(props: {
  record: readonly [string, string];
  editing: { box: Binding; removal: Binding };
  save: Write;
  saveTestID: string;
  remove: Write;
  confirm: Confirmation;
  onCancel: () => void;
  children?: ReactNode;
}) {
  const [kind, id] = props.record;
  return (
    <View style={menuStyles.row}>
      {props.children}
      <ActionButton
        label="Enregistrer"
        kind="filled"
        action={props.save}
        on={props.editing.box}
        writeKey={[kind, id, "save"]}
        testID={props.saveTestID}
      />
      <PlainButton label="Annuler" onPress={props.onCancel} />
      <ActionButton
        label="Supprimer"
        kind="danger"
        action={props.remove}
        on={props.editing.removal}
        writeKey={[kind, id, "delete"]}
        confirm={props.confirm}
      />
    </View>
  );
}
