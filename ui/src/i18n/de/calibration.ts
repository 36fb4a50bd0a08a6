// German texts: calibration.
export const calibration = {
  calibration: {},
};
