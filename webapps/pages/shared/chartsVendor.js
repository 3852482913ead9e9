// The chart library of the reports and analytics pages, injected before either page's own script:
// only the charts, components and the SVG renderer the pages use. SVG charts stay in the page's
// markup, which is what printing copies.
import * as echarts from 'echarts/core';
import { BarChart, LineChart, PieChart } from 'echarts/charts';
import { GridComponent, LegendComponent, TooltipComponent } from 'echarts/components';
import { SVGRenderer } from 'echarts/renderers';

echarts.use([BarChart, LineChart, PieChart, GridComponent, LegendComponent, TooltipComponent, SVGRenderer]);

window.quexelVendor = { ...window.quexelVendor, echarts };
