/** Loyalty records shared across screens. */

export interface Customer {
  id: string;
  fullName: string;
  /** International form beginning with "+" and the dial code. */
  phoneNumber: string;
}
