/** What the store's tests share: a held answer, one session around what is shown, a button, field reads. */
import { render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { Pressable, Text } from "react-native";
import { SessionQueries } from ".";

export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** One session around whatever the test shows; `show` replaces it, the session staying the same. */
export function renderInSession(ui: ReactNode) {
  const view = render(<SessionQueries session="test">{ui}</SessionQueries>);
  return {
    ...view,
    show: (next: ReactNode) => view.rerender(<SessionQueries session="test">{next}</SessionQueries>),
  };
}

export function Button(props: { label: string; busy?: boolean; onPress: () => void }) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ busy: props.busy === true }}
      onPress={props.onPress}
    >
      <Text>{props.label}</Text>
    </Pressable>
  );
}

export const busyOf = (name: string) => screen.getByRole("button", { name }).getAttribute("aria-busy");
export const fieldOf = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
