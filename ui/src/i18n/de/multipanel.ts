// German texts: multipanel, triptych.
export const multipanel = {
  multipanel: {},
  triptych: {},
};
